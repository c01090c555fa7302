#pragma once

// What the settings page's test programs share: a page on the simulated devices with its
// own bin folder, the hub signals it sent, and a run driven one timer tick at a time.
#include "widgets/firmware/FormSetting.h"

#include "core/firmware/FirmwareImageSearch.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/firmware/UpgradeProtocol.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/Registry.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LabelsFile.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/MacroIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/dialogs/UpDateWarning.h"
#include "widgets/firmware/UpDateRepair.h"

#include "FirmwareFiles.h"
#include "ReadOnlyFolder.h"
#include "WaitUntil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using Kind = SimulationControl::DeviceKind;

constexpr int Cid = 23;
constexpr int Mid = 4; // Drive1

inline QString homeText(const char *key)
{
    return languageText(LanguageTables::home, QLatin1String(key));
}
inline QString drive1(const char *key)
{
    return ConfigIni::Instance()->ReadValue(QStringLiteral("Drive1"), QLatin1String(key));
}

// A listed device: "W<mid>" a wired mouse, "R<mid>/<kind>" a receiver of that kind
// (the mode byte), optionally "@<path>".
inline DeviceAllInfo listed(const QString &token)
{
    DeviceAllInfo info;
    const QStringList at = token.split('@');
    const QString t = at.first();
    info.wired = t.startsWith('W');
    const QStringList parts = t.mid(1).split('/');
    info.cidMid = uint16_t(Cid | parts.at(0).toInt() << 8);
    if (!info.wired) {
        info.mode = uint8_t(parts.value(1).toInt());
        info.receiverAddress = { 1, 2, 3 };
        info.usbVersion = QStringLiteral("v1.02");
    }
    info.mouseVersion = QStringLiteral("v1.05");
    info.online = true;
    info.path = at.size() > 1 ? at.at(1) : "listed:" + t;
    return info;
}

class SettingsPageFixture
{
protected:
    FormSetting *page = nullptr;
    QTemporaryDir *bin = nullptr;
    QStringList hub;

    template <class T> T *child(const char *name, QWidget *in = nullptr)
    {
        T *w = (in ? in : static_cast<QWidget *>(page))->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QString text(const char *name) { return child<QLabel>(name)->text(); }
    QToolButton *updateButton() { return child<QToolButton>("Receive_2"); }
    QString dialogMessage() { return child<QLabel>("ToolText_2", repairDialog)->text(); }

    // "M" the mouse image (v1.20), "R<class>" the receiver image of a class (v1.10).
    void writeImages(const QStringList &which)
    {
        for (const QString &w : which) {
            const bool mouse = w == "M";
            const QString key = mouse ? QString("MM") : (w == "R1" ? QString("DM") : "D" + w.mid(1) + "M");
            writeFirmwareFile(bin->path(), w + ".bin",
                makeFirmwareImage(mouse ? 210 : 211, Cid, Mid, drive1(qPrintable(key)).toLatin1(),
                    mouse ? 0x0120 : 0x0110));
        }
    }

    void setLabels(const QString &receiver, const QString &mouse)
    {
        child<QLabel>("label_5")->setText(receiver);
        child<QLabel>("label_7")->setText(mouse);
    }

    void tick(QTimer *timer)
    {
        QVERIFY2(timer->isActive(), "the run's timer is not running");
        if (timer == page->dongleCheckTimer)
            page->onDongleCheckTimer();
        else
            page->onMouseCheckTimer();
    }

    // Ticks the running run until its flash has reported its end; the simulated flash
    // runs on real time.
    void tickThroughFlash(QTimer *timer, int *state)
    {
        tick(timer); // step 0: find
        QCOMPARE(page->upgradeStep, 1);
        tick(timer); // step 1: start
        QCOMPARE(page->upgradeStep, 2);
        tick(timer); // step 2
        QCOMPARE(page->upgradeStep, 3);
        WAIT_VERIFY2_WITH_TIMEOUT(*state != UpgradeFlashing, "the flash never ended", 10000);
        tick(timer); // step 3 sees the end
        QCOMPARE(page->upgradeStep, 4);
    }

    // A wired Drive1 mouse opened, its receiver (kind 1, class 4) plugged beside it.
    void openWiredMouseWithReceiver(bool receiverPlugged = true)
    {
        SimulationControl::addMouse("m", 1, true);
        const QByteArray wired = SimulationControl::addDevice(Kind::Wired, "m", 0, 1);
        const QByteArray receiver
            = SimulationControl::addDevice(Kind::Receiver, "m", 4, 1, 210, receiverPlugged);
        const DeviceAllInfo receiverEntry = listed("R4/1@" + QString::fromLatin1(receiver));
        currentDevice = listed("W4@" + QString::fromLatin1(wired));
        currentDevice.driveIndex = 0;
        // The mouse on the cable names the receiver it is paired with.
        currentDevice.receiverAddress = receiverEntry.receiverAddress;
        workerDeviceList = { currentDevice, receiverEntry };
    }

    // A failed receiver upgrade on record, its receiver (class 4) waiting in boot mode and
    // the wired Drive1 mouse opened beside it.
    void openWiredMouseWithReceiverInBootMode()
    {
        FirmwareRegistry::WriteUpdateFailInfo(211, 4, Cid, Mid);
        SimulationControl::addMouse("m", 1, true);
        const QByteArray wired = SimulationControl::addDevice(Kind::Wired, "m", 0, 1);
        SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, 211);
        currentDevice = listed("W4@" + QString::fromLatin1(wired));
        currentDevice.driveIndex = 0;
        workerDeviceList = { currentDevice };
    }

    // The config folder made read-only, into readOnly, at the run's first progress, for as
    // long as context lives: a folder that stops taking writes once the run has written
    // its record.
    static void readOnlyAtFirstProgress(std::unique_ptr<ReadOnlyFolder> &readOnly, QObject &context)
    {
        QObject::connect(PostMsg::Instance(), &PostMsg::SigProgress, &context, [&readOnly](int, int phase) {
            if (phase == 0 && !readOnly)
                readOnly = std::make_unique<ReadOnlyFolder>(FirmwareRegistry::Folder());
        });
    }

    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Fills hub with the signals the tests read; context ends the connections.
    void startTestCase(QObject *context)
    {
        Clock::setManual(true);
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
        LabelsFile::Read(AppDir() + "/Language/Net.xml");
        PostMsg *h = PostMsg::Instance();
        QObject::connect(h, &PostMsg::SigProgress, context,
            [this](int i, int v) { hub << QString("SigProgress(%1,%2)").arg(i).arg(v); });
        QObject::connect(h, &PostMsg::SigAddVer, context,
            [this](int t, const QString &v) { hub << QString("SigAddVer(%1,%2)").arg(t).arg(v); });
        QObject::connect(h, &PostMsg::SigAddUpdate, context, [this](int t, bool u) {
            hub << QString("SigAddUpdate(%1,%2)").arg(t).arg(u ? "true" : "false");
        });
        QObject::connect(h, &PostMsg::SigLabelText, context,
            [this](int i, const QString &v) { hub << QString("SigLabelText(%1,%2)").arg(i).arg(v); });
    }

    void setUpPage()
    {
        SimulationControl::reset();
        SimulationControl::setTimings(0, 5);
        ResetGlobals();
        mainPageActive = 1;
        FirmwareRegistry::RemoveUpdateFailInfo();
        upgradeImageList.clear();
        bin = new QTemporaryDir;
        FirmwareImageSearch::SetBinFolder(bin->path());
        PostMsg::ClearFailedConnections();
        page = new FormSetting;
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
        // Ticks come from the test alone.
        page->dongleCheckTimer->setInterval(3600 * 1000);
        page->mouseCheckTimer->setInterval(3600 * 1000);
        page->resize(883, 630);
        page->show();
        hub.clear();
    }

    void tearDownPage()
    {
        delete page;
        page = nullptr;
        if (repairDialog)
            repairDialog->hide();
        FirmwareImageSearch::SetBinFolder(QString());
        delete bin;
        bin = nullptr;
        WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle(), 10000);
        settle();
    }
};
