/*
 * Builds a repair dialog over simulated devices and turns what happens to it into plain text that
 * a test can compare. The hub's signals are gathered as strings in one list, in the order they
 * arrive, and the dialog's widgets are read into a single line. A test program connects the
 * signals once, then sets up and tears down a dialog for each test, with steps or a click on the
 * device list's repair button in between. The dialog, the key record, the image list and the run
 * flags are shared with the program's own code through globals and static calls, so leftovers of
 * one test would reach the next.
 */
#pragma once

// What the repair dialog's test programs share: a dialog of its own with a bin folder,
// the hub signals it sent, its look as one line, and the device list that opens it.
#include "widgets/firmware/UpDateRepair.h"

#include "core/firmware/FirmwareImageSearch.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/firmware/UpgradeProtocol.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/Registry.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/shell/DialogChange.h"

#include "FirmwareFiles.h"
#include "TextFit.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using Kind = SimulationControl::DeviceKind;

inline QString homeText(const char *key)
{
    return languageText(LanguageTables::home, QLatin1String(key));
}
inline QString updateText(const char *key)
{
    return languageText(LanguageTables::update, QLatin1String(key));
}
inline QString drive1(const char *key)
{
    return ConfigIni::Instance()->ReadValue(QStringLiteral("Drive1"), QLatin1String(key));
}

// A listed device: "W<mid>" a wired mouse, "R<mid>/<class>" a receiver of that class.
inline DeviceAllInfo listed(const QString &token)
{
    DeviceAllInfo info;
    info.wired = token.startsWith('W');
    const QStringList parts = token.mid(1).split('/');
    // The mid goes in the high byte above the fixed 23: "W4" gives 23 | 4 << 8, which is 23 + 1024
    // = 1047.
    info.cidMid = uint16_t(23 | parts.at(0).toInt() << 8);
    if (info.wired) {
        info.pid = ConfigIni::Instance()->ReadList("Option", "USB_PID").value(0);
    } else {
        // "R4/1" reads Wireless_PID, as class 1 has no number in its key, while "R4/4" reads
        // Wireless4_PID. A token without a class counts as class 0.
        const int cls = parts.value(1).toInt();
        const QString key = cls == 1 ? "Wireless_PID" : QStringLiteral("Wireless%1_PID").arg(cls);
        info.pid = ConfigIni::Instance()->ReadList("Option", key).value(0);
        info.receiverAddress = { 1, 2, 3 };
    }
    // The path is made from the token, so two entries with the same token share one path, and it
    // is not the path of a simulated device.
    info.path = "listed:" + token;
    return info;
}

// Not a QObject itself, which is why the signal connections take a context from outside. The
// handlers keep a pointer to this fixture, so it must live as long as that context.
class RepairDialogFixture
{
protected:
    UpDateRepair *dialog = nullptr;
    QTemporaryDir *bin = nullptr;
    QStringList hub;

    template <class T> T *child(UpDateRepair *d, const char *name)
    {
        // Searches the whole tree below the dialog. A missing name ends the test program through
        // qFatal, so callers use the result without a null check.
        T *w = d->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QToolButton *button(const char *name, UpDateRepair *d = nullptr)
    {
        return child<QToolButton>(d ? d : dialog, name);
    }
    QString message(UpDateRepair *d = nullptr) { return child<QLabel>(d ? d : dialog, "ToolText_2")->text(); }
    QProgressBar *bar(UpDateRepair *d = nullptr)
    {
        return child<QProgressBar>(d ? d : dialog, "progressBar_2");
    }

    // The dialog's look as one line: buttons, message (by its language key) and bar.
    QString look()
    {
        // Built anew at each call, so the texts follow the language loaded at that time. Where two
        // keys have the same text, the later entry replaces the earlier one.
        const QMap<QString, QString> keys {
            { homeText("ReadyUpdate"), "ReadyUpdate" },
            { homeText("WarnUpdate"), "WarnUpdate" },
            { updateText("DialogUpgradeFail"), "Fail" },
            { updateText("DialogUpgradeSuccess"), "Success" },
            { updateText("DialogUpgradeRunning"), "Upgrading" },
            { updateText("DialogUpgradeStart"), "Start" },
            { languageText(LanguageTables::common, "OK"), "OK" },
            { languageText(LanguageTables::common, "Cancel"), "Cancel" },
            { QString(), "-" },
        };
        // Visibility is asked relative to the dialog, since setUpDialog never shows it:
        // isVisible() would be false for every child of a hidden dialog.
        auto state = [&](QToolButton *b) {
            return QString(b->isVisibleTo(dialog) ? "shown" : "hidden") + (b->isEnabled() ? "" : " disabled");
        };
        // The parts keep a fixed order that expected lines must follow, in the form "start OK
        // shown, cancel hidden, close shown, msg Success green, bar shown 100".
        QStringList parts;
        parts << "start " + keys.value(button("NewHong_2")->text(), "?") + " " + state(button("NewHong_2"));
        parts << "cancel " + state(button("NewHong"));
        parts << "close " + state(button("CloseButton"));
        // The message's colour: red for an error, green for a success, amber for a result
        // that is not whole.
        QLabel *text = child<QLabel>(dialog, "ToolText_2");
        // A colour set by a style sheet reaches the palette only when the label is polished, which
        // Qt otherwise puts off until it is shown.
        text->ensurePolished();
        const QColor colour = text->palette().color(QPalette::WindowText);
        const QString tone = colour == QColor(255, 0, 0) ? " red"
            : colour == QColor(80, 240, 0)               ? " green"
            : colour == QColor(255, 180, 0)              ? " amber"
                                                         : "";
        // A message outside the table stands as it is, such as the "No device" that play() sets;
        // an empty one becomes "-".
        QString shown = keys.value(message(), message());
        // The messages that name the config folder, shortened or not.
        const QString folder = QDir::toNativeSeparators(FirmwareRegistry::Folder());
        if (folderTextFault(text, updateText("DialogUpgradeRecordRefused"), folder).isEmpty())
            shown = "RecordRefused";
        else if (folderTextFault(text, updateText("DialogRepairRecordKept"), folder).isEmpty())
            shown = "RecordKept";
        else if (folderTextFault(text, updateText("DialogUpgradeRecordKept"), folder).isEmpty())
            shown = "UpdateRecordKept";
        else if (folderTextFault(text, updateText("DialogUpgradeDoneRecordKept"), folder).isEmpty())
            shown = "UpdatedRecordKept";
        else if (folderTextFault(text, updateText("DialogRepairRecordKeptMouseLeft"), folder).isEmpty())
            shown = "MouseLeft";
        // An empty message gets no tone, as the label still has a colour with nothing written in
        // it.
        parts << "msg " + shown + (message().isEmpty() ? "" : tone);
        parts
            << QString("bar %1 %2").arg(bar()->isVisibleTo(dialog) ? "shown" : "hidden").arg(bar()->value());
        return parts.join(", ");
    }

    // "M" the mouse image, "R<class>" the receiver image of a class, of Drive<drive>.
    void writeImages(const QStringList &which, int drive = 1)
    {
        ConfigIni *config = ConfigIni::Instance();
        const QString group = QStringLiteral("Drive%1").arg(drive);
        const uint8_t mid = uint8_t(config->ReadValue(group, "MID").toInt());
        for (const QString &w : which) {
            const bool mouse = w == "M";
            // "R4" reads the key D4M of the drive's group and is written as R4.bin.
            const QString key = mouse ? QString("MM") : "D" + w.mid(1) + "M";
            writeFirmwareFile(bin->path(), w + ".bin",
                makeFirmwareImage(mouse ? 210 : 211, 23, mid, config->ReadValue(group, key).toLatin1(),
                    mouse ? 0x0120 : 0x0110));
        }
    }

    static void settle()
    {
        // Handling one event can post another, hence several rounds. Deferred deletes are sent
        // explicitly because processEvents() alone can leave them waiting.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The device list page with a wired Drive1 mouse and a receiver of the class in boot
    // mode, the record written, and the shared repair dialog opened by the repair button.
    DialogChange *openRepairFromDeviceList(
        const QString &record, int receiverClass, QByteArray *bootPath, int drive = 1)
    {
        // The record and the devices are in place before the page is built, so it finds both from
        // its start.
        openFirmwareRecord(record);
        SimulationControl::addMouse("wired", drive, true);
        SimulationControl::addDevice(Kind::Wired, "wired", 0, drive);
        *bootPath = SimulationControl::addDevice(Kind::Boot, QString(), receiverClass, drive, 211);
        return clickRepairOnTheDeviceList();
    }
    // The device list page over the devices in place, its repair button clicked.
    DialogChange *clickRepairOnTheDeviceList()
    {
        // The page has no parent and is handed to the caller, who has to delete it.
        auto *page = new DialogChange;
        page->show();
        settle();
        // Set before the click, so that the button opens this fixture's dialog. click() does
        // nothing on a disabled button.
        repairDialog = dialog;
        page->findChild<QAbstractButton *>("Repair")->click();
        return page;
    }
    static void openFirmwareRecord(const QString &record)
    {
        FirmwareRegistry::RemoveUpdateFailInfo();
        const QStringList p = record.split(',');
        // "211,4,23,4" writes a record; a text without exactly four fields, the empty one
        // included, leaves none standing.
        if (p.size() == 4)
            FirmwareRegistry::WriteUpdateFailInfo(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt());
    }

    // Runs a row's steps: the dialog's looks, hub signals and the run flags it reads.
    void play(const QStringList &steps)
    {
        // Whole steps are compared first, then the first word: "phase 1 50" emits SigProgress(1,
        // 50). The numbers must be present, and an unknown step does nothing. The run flags are
        // globals and stay set after play returns.
        PostMsg *h = PostMsg::Instance();
        for (const QString &step : steps) {
            const QStringList p = step.split(' ');
            if (step == "reset")
                dialog->ResetUi();
            else if (step == "ready")
                dialog->ShowReadyState();
            else if (step == "idle")
                dialog->ShowIdleState();
            else if (step == "message")
                dialog->SetMessage("No device");
            else if (step == "running")
                dialog->ShowRunningState();
            else if (step == "seen")
                repairProgressSeen = true;
            else if (step == "repairing")
                repairRunning = true;
            else if (step == "settings run")
                settingsUpgradeRunning = true;
            else if (p[0] == "phase")
                emit h->SigProgress(p[1].toInt(), p[2].toInt());
            else if (p[0] == "auto")
                emit h->SigAutoRepair(p[1].toInt());
            else if (p[0] == "progress")
                emit h->SigAutoRepairProgress(p[1].toInt());
        }
    }

    // Fills hub with the signals the tests read; context ends the connections.
    void startTestCase(QObject *context)
    {
        Clock::setManual(true);
        // Loaded before a dialog is made, as look() recognises messages by comparing them with
        // these texts.
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
        PostMsg *h = PostMsg::Instance();
        // To be connected once per context: a second call would enter each signal in hub twice.
        QObject::connect(
            h, &PostMsg::SigAutoRepair, context, [this](int i) { hub << QString("SigAutoRepair(%1)").arg(i); });
        QObject::connect(h, &PostMsg::SigUpDateButton, context,
            [this](bool b) { hub << QString("SigUpDateButton(%1)").arg(b ? "true" : "false"); });
        QObject::connect(h, &PostMsg::SigProgress, context,
            [this](int i, int v) { hub << QString("SigProgress(%1,%2)").arg(i).arg(v); });
        QObject::connect(h, &PostMsg::SigSetNewVer, context, [this] { hub << "SigSetNewVer()"; });
        QObject::connect(h, &PostMsg::SigUpdateStart, context, [this] { hub << "SigUpdateStart()"; });
        QObject::connect(h, &PostMsg::SigChangeMainDialog, context,
            [this](int i) { hub << QString("SigChangeMainDialog(%1)").arg(i); });
        // Each progress step with what the record and the pause of hot-plug were then.
        QObject::connect(h, &PostMsg::SigAutoRepairProgress, context, [this](int v) {
            // The state is read while the signal is being handled, giving entries such as "P50
            // record=true idle=true", so a test can tell at which step the record went.
            hub << QString("P%1 record=%2 idle=%3")
                       .arg(v)
                       .arg(FirmwareRegistry::ReadUpdateFailInfo().isEmpty() ? "false" : "true")
                       .arg(upgradeIdle ? "true" : "false");
        });
    }

    void setUpDialog()
    {
        SimulationControl::reset();
        SimulationControl::setTimings(0, 5);
        ResetGlobals();
        FirmwareRegistry::RemoveUpdateFailInfo();
        QFile::remove(UpgradeProtocol::UpgradeLogPath());
        repairImageList.clear();
        bin = new QTemporaryDir;
        // Set before the dialog is built, so that an image search made from its constructor on
        // looks in the temporary folder.
        FirmwareImageSearch::SetBinFolder(bin->path());
        PostMsg::ClearFailedConnections();
        dialog = new UpDateRepair(nullptr);
        // The list was cleared just before construction, so an entry here comes from the dialog's
        // own connections. A mismatch leaves this function at once, before hub is cleared.
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
        // Drops what was sent during the set-up, so that hub holds the test's own signals.
        hub.clear();
    }

    void tearDownDialog()
    {
        // The global may point to this dialog after clickRepairOnTheDeviceList(), and would dangle
        // once it is deleted.
        repairDialog = nullptr;
        delete dialog;
        dialog = nullptr;
        // The search lets go of the folder before QTemporaryDir removes it with its files.
        FirmwareImageSearch::SetBinFolder(QString());
        delete bin;
        bin = nullptr;
        // Runs the events and deferred deletes still queued, so that they don't fire during the
        // next test.
        settle();
    }
};
