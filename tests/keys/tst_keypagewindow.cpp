// The key page inside the real window: the mouse is opened from the device list as a
// user does, and the debounce list on the page shows and writes byte 6 of its settings.
#include "core/firmware/FirmwareImageSearch.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFolder.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/MacroIni.h"
#include "hidusb/SimulationControl.h"
#include "widgets/shell/DialogChange.h"
#include "widgets/shell/DialogMain.h"

#include "ComboChoice.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <functional>

namespace
{
const QByteArray Receiver("sim:receiver4:0");
} // namespace

class TestKeyPageWindow : public WindowTest
{
    Q_OBJECT

    QComboBox *debounceList() { return top->findChild<QComboBox *>(QStringLiteral("Debunce")); }
    int storedDebounce()
    {
        FlashDataMap stored;
        if (!SimulationControl::storedImage(Receiver, &stored))
            return -1;
        return stored.debounceMs;
    }

    // Start-up as the program makes it with the mouse holding this debounce byte, a
    // click on the one tile, then on the key page's navigation button.
    void openKeyPage(int debounce, int language, const std::function<void(FlashDataMap &)> &change = {})
    {
        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage(Receiver, &image));
        image.debounceMs = uint8_t(debounce);
        if (change)
            change(image);
        QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        MacroIni::Instance()->WriteValue("Language", "Language", QString::number(language));

        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        SimulationControl::resetCallCounts();
        clickTheOneTile(butler);
        if (QTest::currentTestFailed())
            return;
        // A read given up on a loaded machine is asked again: that takes more than 5 s.
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the opening's questions went on", 15000);
        QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
        WAIT_VERIFY(debounceList()->isVisible());
    }

private slots:
    void init()
    {
        ResetGlobals();
        QDir(SimulationControl::flashFolder()).removeRecursively();
        SimulationControl::reset();
        SimulationControl::loadDefaultScenario();
        bin = new QTemporaryDir;
        FirmwareImageSearch::SetBinFolder(bin->path());
        butler->clear();
    }

    void cleanup()
    {
        delete top;
        top = nullptr;
        delete bin;
    }

    void opening_data()
    {
        QTest::addColumn<int>("debounce");
        QTest::addColumn<int>("shownItem");
        QTest::addColumn<int>("sends");
        // Every full read sends the image back once. The list starts on 0 ms: an equal
        // value changes nothing more, another one is written back by the fill (without
        // the warning for short times).
        QTest::newRow("0 ms") << 0 << 0 << 1;
        QTest::newRow("4 ms") << 4 << 4 << 2;
        QTest::newRow("15 ms") << 15 << 15 << 2;
        QTest::newRow("16: no item") << 16 << 0 << 1;
        QTest::newRow("255: no item") << 255 << 0 << 1;
    }

    // The list shows the mouse's byte 6; a byte it has no item for writes nothing.
    void opening()
    {
        QFETCH(int, debounce);
        QFETCH(int, shownItem);
        QFETCH(int, sends);
        openKeyPage(debounce, 0);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(debounceList()->currentIndex(), shownItem);
        QCOMPARE(storedDebounce(), debounce);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), sends);
        QCOMPARE(butler->seen, QStringList { "UpDataParam" });
    }

    // A choice on the page reaches the mouse and the home page, with the warning for a
    // short time.
    void choiceReachesMouse()
    {
        openKeyPage(10, 0);
        if (QTest::currentTestFailed())
            return;
        butler->clear();

        QVERIFY(chooseComboItem(debounceList(), 2));
        QCOMPARE(storedDebounce(), 2);
        QCOMPARE(butler->seen, QStringList { "LessThree" });
        QCOMPARE(top->findChild<QLabel *>(QStringLiteral("DebunceValue"))->text(), QStringLiteral("2ms"));

        QVERIFY(chooseComboItem(debounceList(), 12));
        QCOMPARE(storedDebounce(), 12);
        QCOMPARE(butler->seen, QStringList { "LessThree" });
    }

    // The mouse's macro keys: a plain name without a macro file gets one from the
    // mouse's macro, one with a file keeps the user's; a name that would lead out of
    // the macro folder is only shown.
    void macroKeysFromMouse()
    {
        auto macroKey = [](FlashDataMap &image, int key, const QByteArray &name, int repeat) {
            image.keyFunction[key] = { 6, 0, uint8_t(repeat) };
            MacroRecord &macro = image.macro[key];
            std::memset(&macro, 0, sizeof macro);
            std::memcpy(macro.name, name.constData(), size_t(name.size()));
            macro.nameLength = uint8_t(name.size());
            macro.eventCount = 2;
            macro.events[0] = { 0, 1, 0x05, 30 };
            macro.events[1] = { 1, 1, 0x05, 0 };
        };
        QDir().mkpath(MacroFolder::path());
        QFile own(MacroFolder::filePath(QStringLiteral("Own")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("7\r\n0x04 1 0\r\n0x04 1 1\r\n");
        own.close();
        QSignalSpy toMacro(PostMsg::Instance(), &PostMsg::SigButtonToMacro);
        openKeyPage(10, 0, [&](FlashDataMap &image) {
            macroKey(image, 1, "Good", 3);
            macroKey(image, 2, "../../Macro", 4);
            macroKey(image, 3, "Own", 5);
        });
        if (QTest::currentTestFailed())
            return;

        const QString prefix = languageText(LanguageTables::macro, QStringLiteral("MacroSeond"), 0);
        QCOMPARE(top->findChild<QToolButton *>(QStringLiteral("RightKey"))->text(), prefix + "Good");
        QCOMPARE(top->findChild<QToolButton *>(QStringLiteral("BackKey"))->text(), prefix + "../../Macro");
        QFile good(MacroFolder::filePath(QStringLiteral("Good")));
        QVERIFY(good.open(QIODevice::ReadOnly));
        QCOMPARE(good.readAll(), QByteArray("3\r\n0x05 1 0\r\n30ms\r\n0x05 1 1\r\n"));
        QVERIFY(own.open(QIODevice::ReadOnly));
        QCOMPARE(own.readAll(), QByteArray("7\r\n0x04 1 0\r\n0x04 1 1\r\n"));
        QCOMPARE(QDir(MacroFolder::path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({ "Good.ini", "Own.ini" }));
        // The user settings beside the folder are still the settings.
        QFile settings(AppDataDir() + QStringLiteral("/Macro.ini"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("Language"));
        QVERIFY(toMacro.count() >= 1);
        for (const QList<QVariant> &emitted : toMacro)
            QVERIFY(emitted.at(1).toInt() == 1 || emitted.at(1).toInt() == 3);
    }

    // A key changed on the mouse, then the mouse away (asleep): a language switch labels
    // the rows with what the mouse holds, not with the cache of the opening nor with the
    // rows' defaults, and the left-click guard goes by those labels.
    void languageSwitchWhileMouseAway()
    {
        openKeyPage(10, 0, [](FlashDataMap &image) {
            image.keyFunction[0] = { 1, 1, 0 }; // left
            image.keyFunction[1] = { 1, 2, 0 }; // right
        });
        if (QTest::currentTestFailed())
            return;
        QWidget *keyPage = top->findChild<QWidget *>(QStringLiteral("Buttoninterface"));
        QVERIFY(keyPage);
        auto button = [&](const char *name) {
            auto *found = keyPage->findChild<QAbstractButton *>(QLatin1String(name));
            if (!found)
                qFatal("no button %s", name);
            return found;
        };
        // Key 1 clicks left too; key 0 keeps its left click.
        QTest::mouseClick(button("RightKey"), Qt::LeftButton);
        QTest::mouseClick(button("LeftKey_3"), Qt::LeftButton);
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(Receiver, &stored));
        QCOMPARE(int(stored.keyFunction[1].p1), 1);
        QCOMPARE(button("RightKey")->text(), button("LeftKey_3")->text());

        // The mouse falls asleep; a change then is refused with the notice, and the poll
        // finds the mouse away.
        QVERIFY(SimulationControl::setOnline(Receiver, false));
        butler->clear();
        QTest::mouseClick(button("FireKey"), Qt::LeftButton);
        QTest::mouseClick(button("MidKey"), Qt::LeftButton);
        WAIT_COMPARE(butler->seen, QStringList { "MouseOffLine" });
        WAIT_VERIFY_WITH_TIMEOUT(!lastOnline, 5000);

        emit PostMsg::Instance()->SigAllLanguage(1);
        QCOMPARE(button("RightKey")->text(), button("LeftKey_3")->text());
        QCOMPARE(button("FireKey")->text(), button("LeftKey_3")->text());
        // Two keys click left: either may take another function.
        butler->clear();
        QTest::mouseClick(button("FireKey"), Qt::LeftButton);
        QCOMPARE(butler->seen, QStringList());
    }

    void screenshot_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("en") << 0;
        QTest::newRow("zh-CN") << 1;
        QTest::newRow("zh-TW") << 2;
    }

    // A picture of the key page for people reviewing a change.
    void screenshot()
    {
        QFETCH(int, language);
        openKeyPage(6, language);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(debounceList()->currentText(), QStringLiteral("6ms"));
        const QString folder = AppDir() + "/../screenshots";
        QDir().mkpath(folder);
        QVERIFY(top->grab().save(folder + QStringLiteral("/keypage-%1.png").arg(QTest::currentDataTag())));

        // The function panel open on the macro list.
        QDir().mkpath(MacroFolder::path());
        for (const char *name : { "Alpha.ini", "beta.ini" }) {
            QFile macro(MacroFolder::path() + "/" + name);
            QVERIFY(macro.open(QIODevice::WriteOnly));
            macro.write("1\r\n");
        }
        emit PostMsg::Instance()->SigAddMacroButton();
        // Other pages have stacks of these names too: look inside the key page.
        QWidget *keyPage = top->findChild<QWidget *>(QStringLiteral("Buttoninterface"));
        QVERIFY(keyPage);
        auto *panel = keyPage->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        QWidget *functionPanel = panel->findChild<QWidget *>(QStringLiteral("page_2"));
        QVERIFY(functionPanel);
        panel->setCurrentWidget(functionPanel);
        auto *subPages = keyPage->findChild<QStackedWidget *>(QStringLiteral("stackedWidget_2"));
        subPages->setCurrentWidget(subPages->findChild<QWidget *>(QStringLiteral("page_5")));
        QVERIFY(
            top->grab().save(folder + QStringLiteral("/keypage-panel-%1.png").arg(QTest::currentDataTag())));
    }
};

QTEST_MAIN(TestKeyPageWindow)
#include "tst_keypagewindow.moc"
