// Leaving the application as it runs: a run of the real application opens the
// simulated mouse, changes a setting and leaves; what it stored is read back from the
// disk afterwards. The flash write of the change is held back on the library thread
// until the process ends, so only the exit path's own flush can put it on disk.
#include "core/devicelink/DeviceInfoFile.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFile.h"
#include "core/macro/MacroFolder.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/MacroIni.h"
#include "hidusb/SimulationControl.h"
#include "widgets/app/Startup.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/macro/Macro.h"
#include "widgets/shell/DialogMain.h"

#include "ChildRun.h"
#include "FirmwareFiles.h"
#include "ModalButler.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QSemaphore>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace
{
const char ChildVariable[] = "VARNDEL_LEAVING_CHILD";
const int StepLimitMs = 20000;

// The run of the application: each step waits for what it needs, within a limit.
namespace Child
{
    std::atomic<bool> libraryHeld { false };
    QSemaphore neverReleased;

    [[noreturn]] void fail(const char *why)
    {
        std::printf("failed %s\n", why);
        std::fflush(stdout);
        std::_Exit(2);
    }

    void report(const char *key, const QByteArray &value)
    {
        std::printf("%s %s\n", key, value.constData());
        std::fflush(stdout);
    }

    // Polls until ready() holds, then runs then(); gives up after the limit.
    void when(const char *what, std::function<bool()> ready, std::function<void()> then)
    {
        auto *poll = new QTimer(qApp);
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        QObject::connect(poll, &QTimer::timeout, qApp, [=] {
            if (!ready()) {
                if (waited->elapsed() > StepLimitMs)
                    fail(what);
                return;
            }
            poll->stop();
            poll->deleteLater();
            then();
        });
        poll->start(10);
    }

    DialogMain *topWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *top = qobject_cast<DialogMain *>(w))
                return top;
        return nullptr;
    }

    QAbstractButton *visibleButton(const QString &name)
    {
        DialogMain *top = topWindow();
        if (!top)
            return nullptr;
        for (QAbstractButton *b : top->findChildren<QAbstractButton *>(name))
            if (b->isVisible())
                return b;
        return nullptr;
    }

    void click(const char *name)
    {
        QAbstractButton *button = visibleButton(QString::fromLatin1(name));
        if (!button)
            fail(name);
        button->click();
    }

    void leave(const QByteArray &how)
    {
        DialogMain *top = topWindow();
        if (how == "close") {
            // The 200 ms wait then passes at once: the held flash write is still pending
            // when the process ends.
            Clock::setManual(true);
            click("CloseButton");
            return;
        }
        if (how.startsWith("signal ")) {
            // A logout (SIGTERM), a closed terminal (SIGHUP) or ^C (SIGINT).
            Clock::setManual(true);
            ::kill(::getpid(), how.mid(7).toInt());
            return;
        }
        if (how == "window system") {
            // Alt+F4 or the task bar's close: the window system asks the window to close.
            Clock::setManual(true);
            if (!top->windowHandle())
                fail("no window to close");
            top->windowHandle()->close();
            return;
        }
        // Hidden to the tray, then the tray menu's exit entry.
        click("MinButton");
        if (!top->menu() || top->menu()->actions().isEmpty())
            fail("no tray menu after minimising");
        top->menu()->actions().last()->trigger();
        fail("the tray menu's exit entry did not end the process");
    }

    void changeAndLeave(const QByteArray &how)
    {
        // The language, on the settings page, as with the arrow key.
        click("FormSetting");
        auto *languages = topWindow()->findChild<FormSetting *>()->findChild<QComboBox *>(QStringLiteral("comboBox"));
        if (!languages)
            fail("no language list");
        QTest::keyClick(languages, languages->currentIndex() == 2 ? Qt::Key_Up : Qt::Key_Down);
        report("language", QByteArray::number(languages->currentIndex()));
        // The key page's debounce list, one step down, as with the arrow key.
        click("ButtonMain");
        auto *debounce = topWindow()->findChild<QComboBox *>(QStringLiteral("Debunce"));
        if (!debounce)
            fail("no debounce list");
        const int before = debounce->currentIndex();
        // A short time brings up a warning, which is answered.
        (new ModalButler)->setParent(qApp);
        QTest::keyClick(debounce, Qt::Key_Down);
        if (debounce->currentIndex() == before)
            fail("the debounce list did not move");
        report("debounce", QByteArray::number(debounce->currentIndex()));
        report("device", devicePath);

        // The library thread runs tasks in the order they fall due: a battery report now
        // comes before the flash write 50 ms after the change, and it stays in our slot.
        QObject::connect(
            PostMsg::Instance(), &PostMsg::SigBattery, qApp,
            [] {
                libraryHeld = true;
                neverReleased.tryAcquire(1, 600000);
            },
            Qt::DirectConnection);
        if (!SimulationControl::setBatteryLevel(devicePath, 42))
            fail("no battery report");
        when(
            "the library thread never took the battery report", [] { return libraryHeld.load(); },
            [how] { leave(how); });
    }

    // The macro page: a step added to Jump, its repeat count raised to 3 and saved, and the
    // application left (`how`) while the page waits to send the save to the keys that hold
    // the macro.
    void saveMacroAndLeave(const QByteArray &how)
    {
        click("MacroButton");
        Macro *page = topWindow()->findChild<Macro *>();
        if (!page)
            fail("no macro page");
        const QList<QListWidgetItem *> items
            = page->listWidgetHong->findItems(QStringLiteral("Jump"), Qt::MatchExactly);
        if (items.isEmpty())
            fail("Jump is not listed");
        QListWidget *list = page->listWidgetHong;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        // A step added, as the page's list of events adds it.
        auto *events = page->findChild<QComboBox *>(QStringLiteral("ChooseEvent"));
        if (!events)
            fail("no list of events");
        events->setCurrentIndex(5);
        emit events->activated(5);
        page->NumberEdit->setValue(3);
        QAbstractButton *save = page->findChild<QAbstractButton *>(QStringLiteral("Save"));
        if (!save || !save->isEnabled())
            fail("Save is not offered");
        report("device", devicePath);
        // Runs inside the wait, once the file is saved: the record its steps make, with
        // the mouse button names of this run.
        QTimer::singleShot(0, qApp, [how] {
            const std::optional<MacroFile::Contents> saved = MacroFile::load("Jump", MacroFolder::path());
            if (!saved)
                fail("Jump's file is gone");
            const MacroRecord record = MacroFile::recordFromSteps("Jump", saved->steps);
            report("record", QByteArray(reinterpret_cast<const char *>(&record), sizeof record).toHex());
            leave(how);
        });
        save->click();
        // The window system's close ends the event loop once the save's wait is over.
        if (how == "tray")
            fail("the save's wait ended before the tray's exit");
    }

    // The mouse on its cable beside its receiver, a newer mouse image offered, and the
    // application left (`how`) while the image goes to the mouse.
    void upgradeAndLeave(const QByteArray &how)
    {
        const QString bin = AppDataDir() + QStringLiteral("/upgrade-bin");
        writeFirmwareFile(bin, "m.bin",
            makeFirmwareImage(210, 23, 4, ConfigIni::Instance()->ReadValue("Drive1", "MM").toLatin1(), 0x0106));
        FirmwareImageSearch::SetBinFolder(bin);
        SimulationControl::setTimings(0, 100);
        QObject::connect(PostMsg::Instance(), &PostMsg::SigProgress, qApp, [how](int value, int phase) {
            static bool left = false;
            if (phase != 0 || value < 20 || left)
                return;
            left = true;
            report("record", FirmwareRegistry::ReadUpdateFailInfo().toUtf8().toHex());
            leave(how);
        });
        if (!SimulationControl::plug("sim:wired:1"))
            fail("no cable to plug");
        // The upgrade dialog opens by itself as the cabled mouse reports its version.
        when(
            "no upgrade dialog",
            [] {
                QWidget *modal = QApplication::activeModalWidget();
                QAbstractButton *start
                    = modal ? modal->findChild<QAbstractButton *>(QStringLiteral("NewHong_2")) : nullptr;
                return currentDevice.wired && mainPageActive == 1 && start && start->isVisible();
            },
            [how] {
                QApplication::activeModalWidget()->findChild<QAbstractButton *>(QStringLiteral("NewHong_2"))->click();
                if (how != "window system") {
                    when("the flash never ended the run", [] { return false; }, [] {});
                    return;
                }
                // The window system's close waits while the upgrade dialog stands: the run
                // ends, its result is answered, and the window closes as asked again.
                when(
                    "the run never ended after the window system's close",
                    [] { return upgradeIdle && !settingsUpgradeRunning && QApplication::activeModalWidget(); },
                    [how] {
                        QApplication::activeModalWidget()
                            ->findChild<QAbstractButton *>(QStringLiteral("NewHong_2"))
                            ->click();
                        when(
                            "the upgrade dialog never closed", [] { return !QApplication::activeModalWidget(); },
                            [how] { leave(how); });
                    });
            });
    }

    void drive()
    {
        const QByteArray how = qgetenv(ChildVariable);
        when(
            "no device tile",
            [] {
                // The configuration window is built right after the first paint.
                return visibleButton(QStringLiteral("btn0")) && topWindow()
                    && topWindow()->findChild<QWidget *>(QStringLiteral("Dialog"));
            },
            [how] {
                auto filled = std::make_shared<std::atomic<bool>>(false);
                // Connected after every page: it runs once all pages have their copy.
                QObject::connect(PostMsg::Instance(), &PostMsg::SigForm, qApp, [filled] { *filled = true; });
                click("btn0");
                // The wait notice closes itself once the pages are filled.
                when(
                    "the pages were never filled",
                    [filled] { return *filled && !QApplication::activeModalWidget(); },
                    [how] {
                        if (how.startsWith("macro "))
                            saveMacroAndLeave(how.mid(6));
                        else if (how.startsWith("upgrade "))
                            upgradeAndLeave(how.mid(8));
                        else
                            changeAndLeave(how);
                    });
            });
    }

} // namespace Child

void installChild()
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        QTimer::singleShot(0, qApp, Child::drive);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installChild)

class TestLeaving : public QObject
{
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        QHash<QByteArray, QByteArray> values;
        QByteArray errors;
    };

    static Run runChild(const QByteArray &how)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(ChildVariable), QString::fromLatin1(how));
        const ChildRun child = runThisProgram(env, 60000);
        Run run;
        if (!child.ended) {
            run.errors = "the run did not end";
            return run;
        }
        run.exitCode = child.exitCode;
        for (const QByteArray &line : child.out.split('\n')) {
            const int space = line.indexOf(' ');
            if (space > 0)
                run.values.insert(line.left(space), line.mid(space + 1));
        }
        run.errors = child.errors;
        return run;
    }

private slots:
    void leavingKeepsWhatWasStored_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<bool>("cacheSaved");
        // The close button saves the settings image to the device cache; the tray
        // menu's exit ends the process at once, without it.
        QTest::newRow("close button") << QByteArray("close") << true;
        QTest::newRow("tray menu exit") << QByteArray("tray") << false;
        // Alt+F4 or the task bar: the window leaves as through its close button.
        QTest::newRow("window system close") << QByteArray("window system") << true;
        // The session's end and the terminal's signals leave as the close button does.
        QTest::newRow("logout (SIGTERM)") << QByteArray("signal ") + QByteArray::number(SIGTERM) << true;
        QTest::newRow("hang-up (SIGHUP)") << QByteArray("signal ") + QByteArray::number(SIGHUP) << true;
        QTest::newRow("interrupt (SIGINT)") << QByteArray("signal ") + QByteArray::number(SIGINT) << true;
    }
    void leavingKeepsWhatWasStored()
    {
        QFETCH(QByteArray, how);
        QFETCH(bool, cacheSaved);
        QVERIFY(QDir(AppDataDir()).removeRecursively());

        const Run run = runChild(how);
        QVERIFY2(!run.values.contains("failed"), run.values.value("failed").constData());
        QVERIFY2(run.exitCode == 0,
            qPrintable(QStringLiteral("exit code %1: %2")
                           .arg(run.exitCode)
                           .arg(QString::fromLocal8Bit(run.errors))));
        const int debounce = run.values.value("debounce").toInt();
        const QByteArray device = run.values.value("device");
        QVERIFY(!device.isEmpty());

        // The next run's library reads the flash file the ended run left.
        SimulationControl::restartLibrary();
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(device, &stored));
        QVERIFY2(stored.debounceMs == debounce, "the change is not in the mouse's flash file");

        const QStringList caches = QDir(AppDataDir() + "/Device_Info").entryList(QDir::Files);
        FlashDataMap cached;
        // The cache holds what the mouse holds, byte for byte.
        const bool cacheHasChange = caches.size() == 1 && ReadDeviceInfoFile(caches.first(), &cached)
            && std::memcmp(cached.bytes(), stored.bytes(), FlashDataMapSize) == 0;
        QVERIFY2(cacheHasChange == cacheSaved,
            cacheSaved ? "the device cache lacks the change" : "the tray menu's exit saved the device cache");
        if (how != "tray")
            QVERIFY2(run.errors.split('\n').contains("close"), "no \"close\" line in the log");
        QVERIFY(!run.values.value("language").isEmpty());
        QCOMPARE(MacroIni::Instance()->ReadValue("Language", "Language").toLatin1(), run.values.value("language"));
    }

    // A macro saved just before the application is left reaches the keys that hold it, as
    // with the close button: the steps and the repeat count, which the macro's file holds.
    void leavingDuringAMacroSave_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::newRow("tray menu exit") << QByteArray("tray");
        QTest::newRow("window system close") << QByteArray("window system");
    }
    void leavingDuringAMacroSave()
    {
        QFETCH(QByteArray, how);
        QVERIFY(QDir(AppDataDir()).removeRecursively());
        const QByteArray receiver("sim:receiver4:0");
        QVERIFY(QDir().mkpath(MacroFolder::path()));
        QFile file(MacroFolder::filePath(QStringLiteral("Jump")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1\r\n0x01 4 0\r\n10ms\r\n0x01 4 1\r\n");
        file.close();
        const std::optional<MacroFile::Contents> jump = MacroFile::load("Jump", MacroFolder::path());
        QVERIFY(jump);
        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage(receiver, &image));
        image.keyFunction[2] = { 6, 2, 1 };
        image.macro[2] = MacroFile::recordFromSteps("Jump", jump->steps);
        QVERIFY(SimulationControl::setStoredImage(receiver, image));
        // On disk for the run's library.
        SimulationControl::flashFolder();

        const Run run = runChild("macro " + how);
        QVERIFY2(!run.values.contains("failed"), run.values.value("failed").constData());
        QVERIFY2(run.exitCode == 0, run.errors.constData());
        QCOMPARE(run.values.value("device"), receiver);

        SimulationControl::restartLibrary();
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(receiver, &stored));
        QCOMPARE(int(stored.keyFunction[2].kind), 6);
        QCOMPARE(int(stored.keyFunction[2].p2), 3);
        const QByteArray held
            = QByteArray(reinterpret_cast<const char *>(&stored.macro[2]), sizeof(MacroRecord));
        QVERIFY(held != QByteArray(reinterpret_cast<const char *>(&image.macro[2]), sizeof(MacroRecord)));
        QCOMPARE(held.toHex(), run.values.value("record"));
    }

    // The application left while a firmware image goes to the mouse: from the tray it ends
    // at once, and the failure record stays for the repair the next start offers.
    void leavingDuringAFlash_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<bool>("flashEnds");
        QTest::newRow("tray menu exit") << QByteArray("tray") << false;
        // Not while the upgrade dialog stands: the close comes once the run is over.
        QTest::newRow("window system close") << QByteArray("window system") << true;
    }
    void leavingDuringAFlash()
    {
        QFETCH(QByteArray, how);
        QFETCH(bool, flashEnds);
        QVERIFY(QDir(AppDataDir()).removeRecursively());
        FirmwareRegistry::RemoveUpdateFailInfo();
        const Run run = runChild("upgrade " + how);
        QVERIFY2(!run.values.contains("failed"), run.values.value("failed").constData());
        QVERIFY2(run.exitCode == 0, run.errors.constData());
        QVERIFY2(!run.values.value("record").isEmpty(), "no failure record as the flash ran");
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo().toUtf8().toHex(),
            flashEnds ? QByteArray() : run.values.value("record"));
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runApplication(argc, argv);
    QCoreApplication app(argc, argv);
    TestLeaving test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_leaving.moc"
