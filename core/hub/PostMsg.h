#pragma once

#include "core/hub/DeviceAllInfo.h"
#include "core/hub/HubEdges.h"
#include "hidusb/FlashDataMap.h"
#include "io/ThreadEdge.h"

#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QStringList>

// SigBattery's level for a mouse that has not told its battery (another mouse paired to
// the opened receiver): the gauge shows none. A reported level is a byte, never this.
constexpr int NoBatteryLevel = -1;

// The one application-wide signal hub. Pages, dialogs, the worker and the device
// callbacks never call each other's slots: whoever has news emits here, and whoever
// cares connects in its constructor.
class PostMsg : public QObject
{
    Q_OBJECT
public:
    static PostMsg *Instance();

    // Connects a hub signal to a receiver's slot by signature, as the pages do.
    // A connection that cannot be made is recorded (and reported), so a test can
    // fail on it instead of a warning scrolling by.
    static bool Connect(const char *signal, const QObject *receiver, const char *slot,
        Qt::ConnectionType type = Qt::AutoConnection);
    // The typed form, for connections the design does not give by signature: a
    // member-function slot or a functor with the receiver as its context. It is
    // recorded like Connect; `slotName` names the slot in those records.
    template <typename Signal, typename Receiver, typename Slot>
    static bool ConnectTyped(Signal signal, const Receiver *receiver, Slot slot,
        Qt::ConnectionType type = Qt::AutoConnection, const char *slotName = "(functor)")
    {
        const QMetaMethod method = QMetaMethod::fromSignal(signal);
        const bool blocking = ThreadEdge::Watched && type == Qt::BlockingQueuedConnection && receiver;
        if (blocking)
            HubEdges::beforeBlocking(Instance(), method);
        const QMetaObject::Connection connection = receiver
            ? QObject::connect(Instance(), signal, receiver, slot, type)
            : QMetaObject::Connection();
        if (blocking && connection)
            HubEdges::afterBlocking(Instance(), method, receiver);
        return Record(connection, method, receiver, slotName, type);
    }
    static QStringList FailedConnections();
    static void ClearFailedConnections();
    // "Signal -> Class::Slot" of every blocking queued connection made through Connect
    // and still alive, for the tests that check where the emitting thread waits.
    static QStringList BlockingConnections();

    // Cuts every hub connection to the receiver and drops the calls already queued
    // for it, so a thread blocked in an emit to it is released before it goes away.
    static void Detach(QObject *receiver);

private:
    static bool Record(const QMetaObject::Connection &connection, const QMetaMethod &signal,
        const QObject *receiver, const char *slotName, Qt::ConnectionType type);

signals:
    void SigChangeMainDialog(int index);
    void SigChangeSize(int index);
    void SigUpDataConfigUI(int ToTalItem, int SelectIndex, bool ItemEnable);
    void SigUpDataLightUIButton(FlashDataMap DataMap);
    void SigUpDataLightLight(FlashDataMap DataMap);
    void SigUpDataLightSensor(FlashDataMap DataMap);
    void SigUpDataLightUIA(FlashDataMap DataMap);
    void SigUpDataSensorUIB(FlashDataMap DataMap);
    void SigUpDataButtonUIC(FlashDataMap DataMap);
    void SigButtonToMacro(FlashDataMap DataMap, int KeyNumer);
    void SigSelectMouseInfo(DeviceAllInfo SelectInfo);
    void SigMouseOffLineo(int index);
    void SigMainPageChange();
    void SigSecondPageChange();
    void SigUpPageLight();
    void SigAddMacroButton();
    void SigDeleteMacroButton(QString MacroName);
    void SigMacroDownLoadData(QString MacroName, int index);
    void SigUpDataMacro(QString MacroName, int index);
    void SigUpDataParam(int index);
    void SigUpDataReportRate(int index);
    void SigUpDataDPI(int index);
    void SigUpDataDPILed(FlashDataMap DataMap);
    void SigTimerStop();
    void SigButtonEnable(int index);
    void SigLabelText(int index, QString Text);
    void SigLabelTextB(QString TextA, QString Text);
    void SigCloseUpdate();
    void SigProgress(int index, int value);
    void SigBattery(bool IsCharg, int Number, bool IsText);
    void SigAutoRepair(int index);
    void SigAutoRepairProgress(int index);
    void SigChangeLanguage(int index);
    void SigLanguageSameA(int index);
    void SigLanguageSameB(int index);
    void SigCloseOffOnline();
    void SigSetMacroPage();
    void SigStartRecord(int index);
    void SigUpDateButton(bool IsHide);
    void SigMacroRename(QString Rename, QString Name);
    void SigSetver(int index);
    void SigCloseProgress();
    void SigRGBValue(DongleRGB *Rgb);
    void SigLongRangeMode(bool Select);
    void SigForm();
    void SigFormB();
    void SigEnterKey();
    void SigFormReset();
    void SigHideModel(int index);
    void SigContinue(int);
    void SigMouseIndex(int index);
    void SigUpdateStart();
    void SigCheckUpdate();
    void SigRepairCheckUpdate();
    void SigSetNewVer();
    void SigLightToFrom(int index);
    void SigButtonCheck();
    void SigAllLanguage(int Index);
    void SigUpdateFrame(bool IsVis);
    void SigAddSensor(int Value);
    void SigAddReport(int Value);
    void SigAddLOD(QString Value);
    void SigDebunce(QString Value);
    void SigAddConfig(QString Value);
    void SigAddVer(int Type, QString Ver);
    void SigAddUpdate(int Type, bool Isupdate);
    void Sig20KOpen(bool Open);
    void SigtVis(int index);
    void SigIsUsb(bool Usb, bool IsVs);
    // The disk refused to store a change of the simulated devices, in this folder: told
    // once until their files are all written again. retried: the change is written once
    // the folder takes it; false when it holds only until the program closes.
    void SigStorageRefused(QString folder, bool retried);
    // A reset mouse's cache in this folder could not be removed.
    void SigDeviceCacheKept(QString folder);

private:
    PostMsg() = default;
};
