// The settings page's actions: language, start with the desktop, pairing and the
// callbacks it gives back, the web address, the desktop's mouse settings and the
// factory reset, driven through the page's own controls.
#include "widgets/firmware/FormSetting.h"

#include "core/devicelink/DeviceRecords.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AddressOpener.h"
#include "core/platform/AppPaths.h"
#include "core/platform/AutoStart.h"
#include "core/platform/MouseSettingsLauncher.h"
#include "core/settings/LabelsFile.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/MacroIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"

#include "ComboChoice.h"
#include "FileBytes.h"
#include "FullDisk.h"
#include "GuiThreadSpy.h"
#include "ListedReceiver.h"
#include "ModalButler.h"
#include "ReadOnlyFolder.h"
#include "WaitUntil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using Kind = SimulationControl::DeviceKind;

// Each test works on a fresh page built by init() and deleted by cleanup(). A test puts an
// obstacle or a recording hook in place, clicks a widget found by its object name, then checks
// globals, PostMsg signals, Macro.ini, the autostart entry and the dialogs ModalButler saw.
// Macro.ini and the autostart entry are not reset by init(), so a test that blocks or changes them
// has to clear up itself, and does so before checks that could return early.
class TestSettingsActions : public QObject
{
    Q_OBJECT

    FormSetting *page = nullptr;
    // Filled by openListedReceiver() in init(); the tests pass it on to name the device whose
    // battery, plug or server they act on.
    QByteArray receiver;
    // onlineTimer points here from init() to cleanup(), which lets factoryReset() see the page
    // stop the poll and start it again.
    QTimer poll;

    // Searches the page, or `in` when given, for a widget of that name and class. A miss ends the
    // whole program through qFatal, so callers use the result without a null check.
    template <class T> T *child(const char *name, QWidget *in = nullptr)
    {
        T *w = (in ? in : static_cast<QWidget *>(page))->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    static QString macroValue(const char *group, const char *key)
    {
        return MacroIni::Instance()->ReadValue(QLatin1String(group), QLatin1String(key));
    }

private slots:
    // Runs once, before the first init(). The tables must be loaded by then, because the tests
    // compare the page's texts with languageText().
    void initTestCase()
    {
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
        LabelsFile::Read(AppDir() + "/Language/Net.xml");
    }

    // Runs before every test and every data row. The simulation and the globals are reset before
    // the receiver is opened, and the poll is running before the page is built.
    void init()
    {
        SimulationControl::reset();
        SimulationControl::setTimings(200, 5);
        ResetGlobals();
        openListedReceiver(&receiver);
        // A failed check inside the helper returns only from the helper, so the failure has to be
        // asked for here to stop init() as well.
        if (QTest::currentTestFailed())
            return;
        uiInputEnabled = true;
        poll.setInterval(1300);
        poll.start();
        onlineTimer = &poll;
        // Emptied right before the page is built, so that the comparison after the constructor
        // sees only connections that failed while it ran.
        PostMsg::ClearFailedConnections();
        page = new FormSetting;
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
        page->resize(883, 630);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        // Drops the calls made while the receiver was opened and the page built; factoryReset()
        // relies on this when it expects a count of exactly 1.
        SimulationControl::resetCallCounts();
    }

    // The page goes first, while onlineTimer still points to the poll. The opener, finder and
    // starter must be cleared because tests install lambdas that hold references to their own
    // locals, which are gone by now.
    void cleanup()
    {
        delete page;
        // Without this, an init() that returns early would leave the pointer to the deleted page
        // for the next cleanup() to delete again.
        page = nullptr;
        onlineTimer = nullptr;
        AddressOpener::setOpener(nullptr);
        MouseSettingsLauncher::setFinder(nullptr);
        MouseSettingsLauncher::setStarter(nullptr);
    }

    // The choice is stored, the window switched and the other list told. A choice the
    // store cannot take (a folder stands where the file goes, or the data folder is full)
    // still switches the window for this run, a notice in the new language says it will
    // not last, and a file that stood keeps every byte (the start with the desktop too).
    void languageChoice_data()
    {
        // `index` is both the row picked in the combo box and the language index expected
        // afterwards; an empty `obstacle` means the store can take the choice.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("Simplified Chinese") << 1 << QString();
        QTest::newRow("Traditional Chinese") << 2 << QString();
        QTest::newRow("Simplified Chinese, a folder in the way") << 1 << "folder";
        QTest::newRow("Traditional Chinese, a folder in the way") << 2 << "folder";
        QTest::newRow("Traditional Chinese, full data folder") << 2 << "full";
    }
    void languageChoice()
    {
        QFETCH(int, index);
        QFETCH(QString, obstacle);
        const bool refused = !obstacle.isEmpty();
        const QString store = AppDataDir() + "/Macro.ini";
        // Used by the full-disk row only. It holds a second section besides the language, so a
        // rewrite that lost or cut the file would show in the byte comparison.
        const QByteArray storeBefore = "[AutoStart]\nEnable=1\n\n[Language]\nLanguage=0\n";
        // Clears what an earlier row or test stored, so a value read back later comes from this
        // row; it also frees the path for the folder.
        QFile::remove(store);
        if (obstacle == "folder") {
            // The inner folder keeps the outer one from being empty, so neither a plain remove nor
            // a rename over it can clear the way.
            QVERIFY(QDir().mkpath(store + "/in the way"));
        } else if (obstacle == "full") {
            QFile file(store);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(storeBefore), qint64(storeBefore.size()));
        }
        ModalButler butler;
        QString shown;
        // The text is copied out before the dialog is rejected, as the label belongs to the dialog
        // and may not outlive it.
        butler.setAnswer("UpDateWarning", [&shown](QWidget *w) {
            shown = w->findChild<QLabel *>("label")->text();
            static_cast<QDialog *>(w)->reject();
        });
        // Both signals write to one list, so their order is checked too: index 2 must give "all 2"
        // and then "same 2".
        QStringList order;
        PostMsg *hub = PostMsg::Instance();
        auto a
            = connect(hub, &PostMsg::SigAllLanguage, this, [&](int i) { order << QString("all %1").arg(i); });
        auto b = connect(
            hub, &PostMsg::SigLanguageSameA, this, [&](int i) { order << QString("same %1").arg(i); });
        // Kept in a variable instead of being checked at once: a failing QVERIFY returns from the
        // test and would leave the obstacle in place for the next one.
        bool chosen = false;
        {
            // Exists for the length of this block only, so the store is read back and cleared
            // after the full-disk condition has ended. The other rows hold a null pointer.
            std::unique_ptr<FullDisk> full(obstacle == "full" ? new FullDisk : nullptr);
            chosen = chooseComboItem(child<QComboBox>("comboBox"), index);
        }
        // The connections' context is the test object, which outlives this function, while the
        // lambdas write to the local `order`. They are cut before the first check that could
        // return.
        disconnect(a);
        disconnect(b);
        // Value and bytes are read before the obstacle is removed, since removing it would destroy
        // what is to be judged.
        const QString storedAfter = macroValue("Language", "Language");
        const QByteArray storeAfter = [&] {
            QFile file(store);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        if (obstacle == "folder")
            QVERIFY(QDir(store).removeRecursively());
        else if (obstacle == "full")
            QFile::remove(store); // the next test starts without the start with the desktop
        QVERIFY(chosen);
        // A plain row with index 2 expects "2". The full-disk row expects "0", the value in
        // storeBefore, and a folder row expects an empty string because there is no file to read.
        QCOMPARE(storedAfter, refused ? QString(obstacle == "full" ? "0" : "") : QString::number(index));
        if (obstacle == "full")
            QCOMPARE(storeAfter, storeBefore);
        // Holds for the refused rows as well: the running program switches even though nothing was
        // stored.
        QCOMPARE(languageIndex, index);
        QCOMPARE(order, QStringList({ QString("all %1").arg(index), QString("same %1").arg(index) }));
        // The page itself follows.
        QCOMPARE(child<QToolButton>("Reset")->text(),
            languageText(LanguageTables::Settings, QStringLiteral("Restore"), index));
        QCOMPARE(butler.seen, refused ? QStringList { "UpDateWarning" } : QStringList());
        if (refused) {
            QVERIFY(!shown.isEmpty());
            QCOMPARE(shown, languageText(LanguageTables::Settings, QStringLiteral("DialogLanguageNotSaved"), index));
        }
    }

    // Checking writes the desktop entry of this very program, unchecking removes it.
    void startWithTheDesktop()
    {
        auto *box = child<QCheckBox>("checkBox");
        const QString entry = AutoStart::entryPath(QCoreApplication::applicationName());
        // Stops the test before any click if the entry would lie outside the configuration folder
        // named by the environment, as the clicks below create and delete that file.
        QVERIFY(entry.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/"));
        QVERIFY(!box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->isChecked());
        QCOMPARE(macroValue("AutoStart", "Enable"), QString("1"));
        QFile file(entry);
        QVERIFY2(file.open(QIODevice::ReadOnly), "no autostart entry");
        // The newlines on both sides make this match the whole line, so a key that merely ends in
        // "Exec", or a value with something added, does not pass.
        QVERIFY(
            QString::fromUtf8(file.readAll())
                .contains("\nExec=" + AutoStart::execValue(QCoreApplication::applicationFilePath()) + "\n"));
        file.close();

        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(macroValue("AutoStart", "Enable"), QString("0"));
        QVERIFY(!QFile::exists(entry));
    }

    // An entry that cannot be written or removed (a folder in its place, a link there, a
    // read-only config folder), or a choice the store cannot take (a folder in the place
    // of Macro.ini), leaves the box, the stored choice and the entry as they were: together
    // they say what the next login does and shows. A notice in the window's language says
    // the change did not take.
    void startWithTheDesktopRefused_data()
    {
        // `wasOn` is the state before the click, so false means checking is refused and true means
        // unchecking is. `language` selects the language the notice must appear in.
        QTest::addColumn<bool>("wasOn");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<int>("language");
        QTest::newRow("checking, entry refused") << false << "entry" << 0;
        QTest::newRow("unchecking, entry refused") << true << "entry" << 1;
        QTest::newRow("checking, store refused") << false << "store" << 2;
        QTest::newRow("unchecking, store refused") << true << "store" << 0;
        QTest::newRow("checking, the entry a link") << false << "link" << 1;
        QTest::newRow("checking, read-only config folder") << false << "read-only" << 2;
    }
    void startWithTheDesktopRefused()
    {
        QFETCH(bool, wasOn);
        QFETCH(QString, obstacle);
        QFETCH(int, language);
        auto *box = child<QCheckBox>("checkBox");
        const QString name = QCoreApplication::applicationName();
        const QString entry = AutoStart::entryPath(name);
        const QString store = AppDataDir() + "/Macro.ini";
        const QString stored = wasOn ? "1" : "0";
        // Written while the store still works: it sets the value that must survive, and creates
        // the file that the store rows then replace by a folder.
        QVERIFY(MacroIni::Instance()->WriteValue("AutoStart", "Enable", stored));
        const QByteArray storeBytes = FileBytes::read(store);
        QByteArray entryBytes;
        const QTemporaryDir elsewhere;
        const QString theirs = elsewhere.filePath("theirs.desktop");
        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (obstacle == "store") {
            // Unchecking needs an existing entry to remove; its bytes are kept to show that the
            // refused change left it alone.
            if (wasOn)
                QVERIFY(AutoStart::enable(name, QCoreApplication::applicationFilePath()));
            entryBytes = FileBytes::read(entry);
            QVERIFY(QFile::remove(store));
            QVERIFY(QDir().mkpath(store + "/in the way"));
        } else if (obstacle == "entry") {
            QVERIFY(QDir().mkpath(entry + "/in the way"));
        } else if (obstacle == "link") {
            // The link leads to a file outside the autostart folder. Writing through it would
            // change that file and replacing it would lose the link, so both are checked after the
            // click.
            QVERIFY(FileBytes::put(theirs, "the user's own entry"));
            QVERIFY(QDir().mkpath(QFileInfo(entry).path()));
            QVERIFY(QFile::link(theirs, entry));
        } else {
            // With the autostart folder gone, checking the box would have to create it inside the
            // read-only configuration folder.
            QDir(QFileInfo(entry).path()).removeRecursively();
            readOnly = std::make_unique<ReadOnlyFolder>(ConfigHome());
            QVERIFY(readOnly->holds());
        }
        ModalButler butler;
        QStringList told;
        butler.setAnswer("UpDateWarning", [&told](QWidget *w) {
            told << w->findChild<QLabel *>("label")->text();
            static_cast<QDialog *>(w)->reject();
        });
        // Set for the click alone and put back right after it, before any check can return.
        languageIndex = language;
        // Brings the box to its starting state with the butler already listening. Just one notice
        // is expected in the end, so this call must not cause one of its own.
        box->setChecked(wasOn);
        QTest::mouseClick(box, Qt::LeftButton);
        languageIndex = 0;
        readOnly.reset();
        // The click itself toggles the box, so the page has to set it back: from unchecked to
        // checked and back to unchecked when `wasOn` is false.
        const bool shown = box->isChecked();
        QByteArray entryAfter;
        if (obstacle == "store") {
            entryAfter = FileBytes::read(entry);
            QFile::remove(entry);
            // The folder is replaced by the saved bytes before macroValue() is compared below, so
            // for the store rows that comparison reads the restored file; the box and the entry
            // are their real evidence.
            QVERIFY(QDir(store).removeRecursively());
            QVERIFY(FileBytes::put(store, storeBytes));
        } else if (obstacle == "entry") {
            QVERIFY(QDir(entry).removeRecursively());
        } else if (obstacle == "link") {
            QVERIFY(QFileInfo(entry).isSymLink());
            QVERIFY(QFile::remove(entry));
            QCOMPARE(FileBytes::read(theirs), QByteArray("the user's own entry"));
        }
        QCOMPARE(shown, wasOn);
        QCOMPARE(macroValue("AutoStart", "Enable"), stored);
        if (obstacle == "store")
            QCOMPARE(entryAfter, entryBytes);
        QCOMPARE(told,
            QStringList { languageText(LanguageTables::Settings, "DialogAutoStartNotSaved", language) });
    }

    // A failed pairing, then the dialog closed: the device events and the window's
    // hot-plug callback reach the application again.
    void callbacksWorkAfterPairing()
    {
        SimulationControl::setPairingSucceeds(false);
        ModalButler butler;
        int ticks = 0;
        // The dialog is driven from a timer it owns, so the timer ends with it. Each 20 ms tick
        // clicks the button while pairing is idle and the button is enabled, and closes the dialog
        // once pairState is 3. Other ticks are counted, and the 251st closes the dialog too, after
        // about 5 seconds, so a stuck pairing fails the pairState check instead of hanging.
        butler.setAnswer("Match", [&ticks](QWidget *w) {
            auto *timer = new QTimer(w);
            QObject::connect(timer, &QTimer::timeout, w, [w, &ticks] {
                auto *button = w->findChild<QPushButton *>("MatchButton");
                if (pairState == 0 && button->isEnabled())
                    QTest::mouseClick(button, Qt::LeftButton);
                else if (pairState == 3 || ++ticks > 250)
                    static_cast<QDialog *>(w)->reject();
            });
            timer->start(20);
        });
        QTest::mouseClick(child<QPushButton>("pushButton_2"), Qt::LeftButton);
        QCOMPARE(butler.seen, QStringList({ "Match" }));
        QCOMPARE(pairState, 3);
        QCOMPARE(mainPageActive.load(), 1);

        // The battery event is emitted on the library thread.
        GuiThreadSpy battery(PostMsg::Instance(), &PostMsg::SigBattery);
        QVERIFY(SimulationControl::setBatteryLevel(receiver, 40));
        WAIT_VERIFY2_WITH_TIMEOUT(battery.count() > 0, "the battery event never arrived", 5000);

        // Created only now, so that a return to the list signalled earlier cannot satisfy the wait
        // after the unplugging.
        QSignalSpy back(PostMsg::Instance(), &PostMsg::SigChangeMainDialog);
        QVERIFY(SimulationControl::unplug(receiver));
        WAIT_VERIFY2_WITH_TIMEOUT(!back.isEmpty(), "unplugging did not return to the list", 5000);
    }

    void webAddress_data()
    {
        // `opened` tells whether the click may reach the opener; only the http and https rows
        // expect it.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://www.varndel.example/en" << true;
        QTest::newRow("http") << "http://www.varndel.example/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("no scheme") << "www.varndel.example" << false;
        QTest::newRow("other program") << "ssh://host/" << false;
    }
    void webAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QList<QUrl> urls;
        // Records the address instead of starting a browser, and returns true to report success.
        AddressOpener::setOpener([&](const QUrl &url) {
            urls << url;
            return true;
        });
        auto *link = child<QPushButton>("pushButton_3");
        // The button's own text is the input here: the page has to take the address from it at the
        // moment of the click.
        link->setText(address);
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(urls.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(urls.first().toString(), address);
    }

    void mouseSettingsOfTheDesktop()
    {
        QStringList started;
        // Program and arguments are joined by a space, so a start without arguments is recorded
        // with a trailing space, as the expected string below has it.
        MouseSettingsLauncher::setStarter([&](const QString &program, const QStringList &arguments) {
            started << program + " " + arguments.join(' ');
            return true;
        });
        // Only one program is found, so the page must come to that one and start it by the path
        // returned here, not by its bare name.
        MouseSettingsLauncher::setFinder([](const QString &program) {
            return program == "xfce4-mouse-settings" ? QString("/usr/bin/xfce4-mouse-settings") : QString();
        });
        ModalButler butler;
        QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
        QCOMPARE(started, QStringList({ "/usr/bin/xfce4-mouse-settings " }));
        QCOMPARE(butler.seen, QStringList());

        // None on this desktop: a notice says so.
        MouseSettingsLauncher::setFinder([](const QString &) { return QString(); });
        QString shown;
        butler.setAnswer("UpDateWarning", [&shown](QWidget *w) {
            shown = w->findChild<QLabel *>("label")->text();
            static_cast<QDialog *>(w)->reject();
        });
        QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
        QCOMPARE(butler.seen, QStringList({ "UpDateWarning" }));
        // Still the one start from the first click: the second click launched nothing.
        QCOMPARE(started.size(), 1);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown, languageText(LanguageTables::home, QStringLiteral("NoMouseSettings")));
    }

    // The page's reset asks, sends, waits and gives the poll back.
    void factoryReset()
    {
        QVERIFY(UsbServerC_Start(receiver.constData(), receiver.constData(), nullptr));
        ModalButler butler;
        butler.setAnswer("ContainReset",
            [](QWidget *w) { QTest::mouseClick(w->findChild<QToolButton *>("OK"), Qt::LeftButton); });
        bool busyWhileWaiting = false;
        bool pollStoppedWhileWaiting = false;
        // Both flags are sampled while the waiting dialog is open, because they are expected to be
        // back to normal once the click returns. Rejecting the dialog ends the wait.
        butler.setAnswer("UpDataParam", [&](QWidget *w) {
            busyWhileWaiting = settingsBusy;
            pollStoppedWhileWaiting = !poll.isActive();
            static_cast<QDialog *>(w)->reject();
        });
        QTest::mouseClick(child<QToolButton>("Reset"), Qt::LeftButton);
        // The list also fixes the order: the question comes first, the waiting dialog after it has
        // been confirmed.
        QCOMPARE(butler.seen, QStringList({ "ContainReset", "UpDataParam" }));
        QVERIFY(busyWhileWaiting);
        QVERIFY(pollStoppedWhileWaiting);
        QCOMPARE(SimulationControl::callCount("UsbServer_SetClearSetting"), 1);
        QVERIFY(!settingsBusy);
        QVERIFY(poll.isActive());

        // Offline: the notice, and no question.
        butler.seen.clear();
        QVERIFY(SimulationControl::setOnline("m", false));
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        QTest::mouseClick(child<QToolButton>("Reset"), Qt::LeftButton);
        QCOMPARE(butler.seen, QStringList());
        QCOMPARE(notices.size(), 1);
        // The count still includes the first reset, so 1 means the offline click sent nothing.
        QCOMPARE(SimulationControl::callCount("UsbServer_SetClearSetting"), 1);
    }
};

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestSettingsActions)
#include "tst_settingsactions.moc"
