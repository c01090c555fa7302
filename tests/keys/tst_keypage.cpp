// The key page on its own: what its construction builds, the key labels it decodes
// from settings images arriving through the hub, the language pass, the macro list
// and its teardown while images are still coming.
#include "DeviceRead.h"
#include "ImageFixtures.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFolder.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Screen.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "widgets/keys/Buttoninterface.h"

#include "DeviceTableCopy.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <cstring>
#include <memory>

namespace
{
// The sensor of the test model has no register table: DPI-lock codes read as (code + 1) * 50.
const QString NoTableSensor = QStringLiteral("OTk5OQ=="); // "9999"

KeyEvent keyEvent(int action, int type, int code, int delay = 10)
{
    KeyEvent e {};
    e.action = uint8_t(action);
    e.type = uint8_t(type);
    e.code = uint16_t(code);
    e.delay = uint32_t(delay);
    return e;
}

void setMacroName(MacroRecord &record, const QByteArray &name)
{
    std::memset(record.name, 0, sizeof record.name);
    std::memcpy(record.name, name.constData(), size_t(qMin(name.size(), int(sizeof record.name))));
    record.nameLength = uint8_t(name.size());
}
} // namespace

class TestKeyPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<DeviceTableCopy> table;
    Buttoninterface *page = nullptr;

    template <typename T = QWidget> T *child(const QString &name) { return page->findChild<T *>(name); }
    QString text(const QString &name) { return child<QAbstractButton>(name)->text(); }

    // The shipped device table with model 1's key count and sensor replaced.
    void useDeviceTable(const QString &keyNumberLine)
    {
        QString ini = DeviceTableCopy::shippedText();
        QVERIFY(!ini.isEmpty());
        const int drive = ini.indexOf(QStringLiteral("[Drive1]"));
        const int keys = ini.indexOf(QStringLiteral("KeyNumber=6"), drive);
        QVERIFY(drive >= 0 && keys > drive);
        ini.replace(keys, int(strlen("KeyNumber=6")), keyNumberLine);
        ini.replace(ini.indexOf(QStringLiteral("Sensor="), drive), int(strlen("Sensor=MzM5NQ==")),
            QStringLiteral("Sensor=") + NoTableSensor);
        table.reset();
        table = std::make_unique<DeviceTableCopy>(ini);
        QVERIFY(table->installed());
    }

    // The image as the device-event callback hands it over: emitted on another thread,
    // over the page's blocking connection.
    void deliverDeviceImage(const FlashDataMap &image) { QVERIFY(deliverKeyPageImage(image)); }

    static FlashDataMap plainImage()
    {
        FlashDataMap image {};
        fitToRanges(image); // the cache takes only values a mouse holds
        image.debounceMs = 4;
        image.sleepTime = 6;
        for (int k = 0; k < FlashDataMap::KeyCount; ++k)
            image.keyFunction[k] = { 7, 0, 0 }; // report-rate switch everywhere
        return image;
    }

    QList<QToolButton *> macroEntries()
    {
        QList<QToolButton *> buttons;
        QLayout *layout = child<QScrollArea>(QStringLiteral("scrollArea_7"))->widget()->layout();
        for (int i = 0; i < layout->count(); ++i)
            buttons << qobject_cast<QToolButton *>(layout->itemAt(i)->widget());
        return buttons;
    }

    void writeMacroFiles(const QStringList &files)
    {
        QDir().mkpath(MacroFolder::path());
        for (const QString &name : files) {
            QFile file(MacroFolder::path() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("1\r\n");
        }
    }

private slots:
    void initTestCase() { LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language")); }

    void init()
    {
        ResetGlobals();
        useDeviceTable(QStringLiteral("KeyNumber=6"));
        QDir(MacroFolder::path()).removeRecursively();
        QDir(AppDataDir() + QStringLiteral("/usersetting/MainPage")).removeRecursively();
        PostMsg::ClearFailedConnections();
        page = new Buttoninterface;
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
        emit PostMsg::Instance()->SigAllLanguage(0);
    }

    void cleanup()
    {
        delete page;
        page = nullptr;
        table.reset();
        LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language"));
    }

    // The page's folder is made when missing, and its skins read as the design writes them.
    void construction()
    {
        const QString mainPage = AppDataDir() + QStringLiteral("/usersetting/MainPage");
        QVERIFY(QFileInfo(mainPage).isDir());
        delete page;
        page = new Buttoninterface; // the folder is there: nothing to do, nothing fails
        QVERIFY(QFileInfo(mainPage).isDir());

        const QString pictures = AppDir() + QStringLiteral("/Picture/Buttoninterface/");
        const QString button = ConfigTable::colorTriple(ConfigTable::SkinColor::Button);
        QCOMPARE(child(QStringLiteral("scrollAreaWidgetContents_11"))->styleSheet(),
            "#scrollAreaWidgetContents_11{background-color:transparent;border:none;}QToolButton{border:0px;"
            "background-position:center;background-repeat:no-repeat;color: rgb("
                + button + ";);background-image: url(" + pictures
                + "AMenuTitle.png);}QToolButton:checked{background-image: url(" + pictures
                + "AMenuTitleChecked.png); }QToolButton:unchecked{background-image: url(" + pictures
                + "AMenuTitle.png); }QLabel{color: rgb(0, 0, 0);border:0px;background-position:center;"
                  "background-repeat:no-repeat;background-image: url("
                + pictures + "LabelNumber.png);}");
        const QString text = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboText);
        const QString select = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboSelect);
        const QString back = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboBackground);
        QCOMPARE(child(QStringLiteral("ProjectChoose"))->styleSheet(),
            "QComboBox{combobox-popup: 0; border: 1px solid gray; color: rgb(" + text + "); border-image: url(" + pictures
                + "ComboboxBack.png);}QComboBox::drop-down:button{border-radius:5px; background:rgb(" + back
                + ");} QComboBox::down-arrow{image: url(" + pictures
                + "Menu.png); right: 8px; }QComboBox::down-arrow:on{ image: url(" + pictures
                + "MenuClicked.png);}QComboBox QAbstractItemView::item{height:25px;}QComboBox "
                  "QAbstractItemView {outline: 0px solid gray; border: 1px  solid gray;color: rgb("
                + text + "); border-image: url(" + pictures
                + "ComboboxTextBack.png);selection-background-color: rgb(" + select
                + "); }QComboBox:disabled{color: rgb(128, 134, 146);}");
        // Every picture the skin names is one the build drew.
        for (const char *name :
            { "AMenuTitle", "AMenuTitleChecked", "LabelNumber", "CMenuTitle", "CMenuTitleChecked",
                "BMenuTitle", "BMenuTitleChecked", "BMenuTitleB", "BMenuTitleCheckedB", "NumberOrigin",
                "NumberHover", "NumberClick", "Reset", "ResetHover", "ResetClick", "Config", "TiltleBack" })
            QVERIFY2(QFile::exists(pictures + name + ".png"), name);

        // The function entries of one panel are exclusive: a click moves the check.
        QAbstractButton *player = child<QAbstractButton>(QStringLiteral("Player"));
        QAbstractButton *mute = child<QAbstractButton>(QStringLiteral("Mute"));
        player->click();
        mute->click();
        mute->click();
        QVERIFY(mute->isChecked());
        QVERIFY(!player->isChecked());
    }

    // Every skin of the page is one Qt can read: a sheet it cannot parse is dropped
    // whole, and the entries would show unskinned.
    void skinsParse()
    {
        static QStringList rejected;
        rejected.clear();
        const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
                  if (message.startsWith(QLatin1String("Could not parse stylesheet")))
                      rejected << message;
              });
        delete page;
        page = new Buttoninterface;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        qInstallMessageHandler(previous);
        QVERIFY2(rejected.isEmpty(), qPrintable(rejected.join(QLatin1Char('\n'))));
        // The title picture is styled when the page first shows.
        QVERIFY(page->findChild<QWidget *>("groupBox")->styleSheet().contains("/TiltleBack.png"));
    }

    void labels_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("p1");
        QTest::addColumn<QByteArray>("events"); // KeyEventsRecord bytes for kind 5
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("captionOf"); // empty: the row shows `expected` as it stands
        QTest::addColumn<QString>("expected");

        auto record = [](std::initializer_list<KeyEvent> events, int count) {
            KeyEventsRecord r {};
            r.count = uint8_t(count);
            int i = 0;
            for (const KeyEvent &e : events)
                r.events[i++] = e;
            return QByteArray(reinterpret_cast<const char *>(&r), int(sizeof r));
        };
        const QByteArray none;
        QTest::newRow("disabled") << 0 << 0 << 0 << none << "FireKey"
                                  << "DPI_5" << QString();
        QTest::newRow("left button") << 1 << 1 << 1 << none << "RightKey"
                                     << "LeftKey_3" << QString();
        QTest::newRow("forward on key 4") << 4 << 1 << 16 << none << "StartPause"
                                          << "ForWardKey" << QString();
        QTest::newRow("back on key 3") << 3 << 1 << 8 << none << "TopMusic"
                                       << "BackKey_2" << QString();
        // A function no entry assigns reads as the mouse holds it, never as the row read before.
        QTest::newRow("button 3: no such") << 2 << 1 << 3 << none << "BackKey"
                                           << ""
                                           << "01 03 00";
        QTest::newRow("DPI loop") << 5 << 2 << 1 << none << "BackMusic"
                                  << "VolumeUp_8" << QString();
        QTest::newRow("DPI -") << 0 << 2 << 3 << none << "FireKey"
                               << "VolumeUp_10" << QString();
        QTest::newRow("scroll right") << 0 << 3 << 2 << none << "FireKey"
                                      << "VolumeDown_2" << QString();
        QTest::newRow("fire key") << 1 << 4 << 40 << none << "RightKey"
                                  << "DPI_6" << QString();
        QTest::newRow("play/pause") << 2 << 5 << 0
                                    << record({ keyEvent(0, 2, 0x00CD), keyEvent(1, 2, 0x00CD) }, 2)
                                    << "BackKey"
                                    << "StartPause_2" << QString();
        QTest::newRow("favourites") << 2 << 5 << 0
                                    << record({ keyEvent(0, 2, 0x022A), keyEvent(1, 2, 0x022A) }, 2)
                                    << "BackKey"
                                    << "VolumeDown_11" << QString();
        QTest::newRow("consumer 0x0034: no such")
            << 2 << 5 << 0 << record({ keyEvent(0, 2, 0x0034) }, 2) << "BackKey"
            << ""
            << "0x0034";
        QTest::newRow("consumer 0x01CD: no such")
            << 2 << 5 << 0 << record({ keyEvent(0, 2, 0x01CD) }, 2) << "BackKey"
            << ""
            << "0x01CD";
        QTest::newRow("Ctrl+Shift+A") << 4 << 5 << 0
                                      << record({ keyEvent(0, 0, 1), keyEvent(0, 0, 2), keyEvent(0, 1, 4),
                                                    keyEvent(1, 1, 4), keyEvent(1, 0, 2), keyEvent(1, 0, 1) },
                                             6)
                                      << "StartPause"
                                      << ""
                                      << "Ctrl+Shift+A";
        QTest::newRow("combination of one event")
            << 4 << 5 << 0 << record({ keyEvent(0, 1, 4) }, 1) << "StartPause"
            << ""
            << "";
        // The count comes from the device: more than the record's room names three keys.
        QTest::newRow("combination count 200")
            << 4 << 5 << 0
            << record({ keyEvent(0, 1, 4), keyEvent(0, 1, 5), keyEvent(0, 1, 6), keyEvent(1, 1, 4),
                          keyEvent(1, 1, 5), keyEvent(1, 1, 6) },
                   200)
            << "StartPause"
            << ""
            << "A+B+C";
        QTest::newRow("report rate") << 0 << 7 << 0 << none << "FireKey"
                                     << "DPI_2" << QString();
        QTest::newRow("light bar on/off") << 0 << 8 << 3 << none << "FireKey"
                                          << "VolumeUp_6" << QString();
        QTest::newRow("light 2: no such") << 0 << 8 << 2 << none << "FireKey"
                                          << ""
                                          << "08 02 00";
        QTest::newRow("profile switch") << 3 << 9 << 0 << none << "TopMusic"
                                        << "DPI_3" << QString();
        QTest::newRow("DPI lock 800") << 5 << 10 << 15 << none << "BackMusic"
                                      << "DPI_4"
                                      << "-800";
        QTest::newRow("scroll up") << 1 << 11 << 1 << none << "RightKey"
                                   << "VolumeUp_14" << QString();
        QTest::newRow("kind 12: no such") << 1 << 12 << 1 << none << "RightKey"
                                          << ""
                                          << "0C 01 00";
        QTest::newRow("kind 255: no such") << 1 << 255 << 255 << none << "RightKey"
                                           << ""
                                           << "FF FF 00";
    }

    // A device image labels each row with the caption of the entry that assigns its function.
    void labels()
    {
        QFETCH(int, key);
        QFETCH(int, kind);
        QFETCH(int, p1);
        QFETCH(QByteArray, events);
        QFETCH(QString, row);
        QFETCH(QString, captionOf);
        QFETCH(QString, expected);

        FlashDataMap image = plainImage();
        image.keyFunction[key] = { uint8_t(kind), uint8_t(p1), 0 };
        if (!events.isEmpty())
            std::memcpy(&image.keyEvents[key], events.constData(), sizeof(KeyEventsRecord));
        child<QAbstractButton>(row)->setText(QStringLiteral("before"));
        deliverDeviceImage(image);

        const QString wanted = captionOf.isEmpty() ? expected : text(captionOf) + expected;
        QVERIFY(!wanted.isEmpty() || captionOf.isEmpty());
        QCOMPARE(text(row), wanted);
        QCOMPARE(page->keyKind(key), kind);
        QCOMPARE(page->keyParam1(key), p1);
        // The other keys of the model show their own function.
        for (const char *other : { "FireKey", "RightKey", "BackKey", "TopMusic", "StartPause", "BackMusic" })
            if (row != QLatin1String(other))
                QCOMPARE(text(other), text(QStringLiteral("DPI_2")));
    }

    void keyCount_data()
    {
        QTest::addColumn<QString>("keyNumberLine");
        QTest::addColumn<int>("mirrored");
        QTest::newRow("6 keys") << "KeyNumber=6" << 6;
        QTest::newRow("12 keys") << "KeyNumber=12" << 12;
        QTest::newRow("20 keys: the page's 12 rows") << "KeyNumber=20" << 12;
        QTest::newRow("300 keys") << "KeyNumber=300" << 12;
        QTest::newRow("missing") << "KeyCount=6" << 0;
        QTest::newRow("not a number") << "KeyNumber=six" << 0;
    }

    // The mirrors hold the model's keys, never more than the page's rows; the refresh
    // also reports the sleep time in seconds and shows the debounce time.
    void keyCount()
    {
        QFETCH(QString, keyNumberLine);
        QFETCH(int, mirrored);
        useDeviceTable(keyNumberLine);
        FlashDataMap image = plainImage();
        for (int k = 0; k < FlashDataMap::KeyCount; ++k)
            image.keyFunction[k] = { 1, uint8_t(k + 1), uint8_t(k + 100) };
        QSignalSpy sleep(PostMsg::Instance(), &PostMsg::SigLightToFrom);
        child<QAbstractButton>(QStringLiteral("Button12"))->setText(QStringLiteral("before"));
        deliverDeviceImage(image);

        QCOMPARE(page->mirroredKeys(), mirrored);
        for (int k = 0; k < 16; ++k) {
            QCOMPARE(page->keyParam1(k), k < mirrored ? k + 1 : 0);
            QCOMPARE(page->keyParam2(k), k < mirrored ? k + 100 : 0);
        }
        // Key 11 holds mask 12, no mouse button: its row reads what it holds, when it is
        // one of the model's keys.
        QCOMPARE(text(QStringLiteral("Button12")),
            mirrored == 12 ? QStringLiteral("01 0C 6F") : QStringLiteral("before"));
        QCOMPARE(text(QStringLiteral("FireKey")),
            mirrored ? text(QStringLiteral("LeftKey_3"))
                     : languageTexts(LanguageTables::KeyOptions, "0x0100", 0).value(3));
        QCOMPARE(sleep.count(), 1);
        QCOMPARE(sleep.at(0).at(0).toInt(), 60);
        QCOMPARE(child<QComboBox>(QStringLiteral("Debunce"))->currentIndex(), 4);
    }

    // The wait notice polls keyPageRefreshed: only the full refresh clears and sets it.
    void refreshedFlag()
    {
        bool refreshedDuring = true;
        bool loadingDuring = false;
        connect(PostMsg::Instance(), &PostMsg::SigLightToFrom, page, [&] {
            refreshedDuring = keyPageRefreshed;
            loadingDuring = keyPageLoading;
        });
        keyPageRefreshed = true;
        deliverDeviceImage(plainImage());
        QVERIFY(!refreshedDuring);
        QVERIFY(loadingDuring);
        QVERIFY(keyPageRefreshed);
        QVERIFY(!keyPageLoading);

        for (bool before : { false, true }) {
            keyPageRefreshed = before;
            emit PostMsg::Instance()->SigUpDataButtonUIC(plainImage());
            QCOMPARE(bool(keyPageRefreshed), before);
            QVERIFY(loadingDuring);
            QVERIFY(!keyPageLoading);
        }
        QCOMPARE(text(QStringLiteral("FireKey")), text(QStringLiteral("DPI_2")));
    }

    void macroKey_data()
    {
        QTest::addColumn<QByteArray>("file"); // "<missing>": none
        QTest::addColumn<QByteArray>("after");
        const QByteArray fromRecord("255\r\n0x04 1 0\r\n25ms\r\n0x04 1 1\r\n");
        QTest::newRow("missing") << QByteArray("<missing>") << fromRecord;
        QTest::newRow("empty, never saved") << QByteArray() << fromRecord;
        QTest::newRow("the user's own") << QByteArray("1\r\n0x05 1 0\r\n") << QByteArray("1\r\n0x05 1 0\r\n");
    }
    // A macro key shows the macro's name. A macro without a file gets one from the
    // mouse's record, repeat line and steps, before the macro editor hears of it; a
    // file with content is the user's and stays.
    void macroKey()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, after);
        if (file != "<missing>") {
            QDir().mkpath(MacroFolder::path());
            QFile own(MacroFolder::filePath(QStringLiteral("Fire")));
            QVERIFY(own.open(QIODevice::WriteOnly));
            own.write(file);
        }
        FlashDataMap image = plainImage();
        image.keyFunction[2] = { 6, 0, 255 };
        MacroRecord &macro = image.macro[2];
        setMacroName(macro, "Fire");
        macro.eventCount = 2;
        macro.events[0] = keyEvent(0, 1, 0x04, 25);
        macro.events[1] = keyEvent(1, 1, 0x04, 0);
        QSignalSpy toMacro(PostMsg::Instance(), &PostMsg::SigButtonToMacro);
        QByteArray fileWhenEmitted;
        connect(PostMsg::Instance(), &PostMsg::SigButtonToMacro, page, [&] {
            QFile written(MacroFolder::filePath(QStringLiteral("Fire")));
            if (written.open(QIODevice::ReadOnly))
                fileWhenEmitted = written.readAll();
        });
        deliverDeviceImage(image);

        QCOMPARE(text(QStringLiteral("BackKey")),
            languageText(LanguageTables::macro, QStringLiteral("MacroSeond"), 0) + QStringLiteral("Fire"));
        QCOMPARE(fileWhenEmitted, after);
        QCOMPARE(toMacro.count(), 1);
        QCOMPARE(toMacro.at(0).at(1).toInt(), 2);
    }

    void hostileMacroName_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("../../Macro") << QByteArray("../../Macro");
        QTest::newRow("a/b") << QByteArray("a/b");
        QTest::newRow(".x") << QByteArray(".x");
        QTest::newRow("a.ini") << QByteArray("a.ini");
        QTest::newRow("empty") << QByteArray();
        // 40 bytes of a name: the 30-byte field ends inside a character.
        QTest::newRow("40 bytes") << QByteArray("a") + QString(13, QChar(0x5B8F)).toUtf8();
        // Written back, the name would no longer be the device's.
        QTest::newRow("no UTF-8") << QByteArray("ab\xff"
                                                "cd");
    }

    // A name that is no plain macro name is shown but never becomes a path.
    void hostileMacroName()
    {
        QFETCH(QByteArray, name);
        writeMacroFiles({ QStringLiteral("Keep.ini") });
        const QString dataDir = AppDataDir();
        QFile settings(dataDir + QStringLiteral("/Macro.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[Language]\nLanguage=0\n");
        settings.close();
        QDir(dataDir).mkpath(QStringLiteral("usersetting/MacroPage/a"));

        FlashDataMap image = plainImage();
        image.keyFunction[1] = { 6, 0, 5 };
        setMacroName(image.macro[1], name);
        image.macro[1].eventCount = 1;
        image.macro[1].events[0] = keyEvent(0, 1, 0x04);
        QSignalSpy toMacro(PostMsg::Instance(), &PostMsg::SigButtonToMacro);
        deliverDeviceImage(image);

        QCOMPARE(toMacro.count(), 0);
        QVERIFY(text(QStringLiteral("RightKey"))
                    .startsWith(languageText(LanguageTables::macro, QStringLiteral("MacroSeond"), 0)));
        QStringList entries
            = QDir(MacroFolder::path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.sort();
        QCOMPARE(entries, QStringList({ "Keep.ini", "a" }));
        QCOMPARE(QDir(MacroFolder::path() + QStringLiteral("/a"))
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), QByteArray("[Language]\nLanguage=0\n"));
    }

    // A macro file that is a link to a file elsewhere is not written through.
    void macroFileLink()
    {
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("notes.txt"));
        QFile outside(target);
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("mine\n");
        outside.close();
        QDir().mkpath(MacroFolder::path());
        QVERIFY(QFile::link(target, MacroFolder::filePath(QStringLiteral("Link"))));
        FlashDataMap image = plainImage();
        image.keyFunction[0] = { 6, 0, 9 };
        setMacroName(image.macro[0], "Link");
        deliverDeviceImage(image);

        QVERIFY(outside.open(QIODevice::ReadOnly));
        QCOMPARE(outside.readAll(), QByteArray("mine\n"));
        QVERIFY(QFileInfo(MacroFolder::filePath(QStringLiteral("Link"))).isSymLink());
    }

    // The category entries take the panel font: 9 points at the first language pass,
    // which start-up scales afterwards, and scaled by the pass itself from then on.
    void categoryFont()
    {
        QCOMPARE(child(QStringLiteral("DPI_4"))->font().pointSizeF(), 9.0);
        Screen::pin(1920, 144);
        emit PostMsg::Instance()->SigAllLanguage(0);
        emit PostMsg::Instance()->SigAllLanguage(0);
        Screen::unpin();
        // 9 * 96 / 144, in the single precision of the start-up factor.
        QVERIFY(qAbs(child(QStringLiteral("DPI_4"))->font().pointSizeF() - 6.0) < 1e-4);
        QCOMPARE(child(QStringLiteral("LeftKey_3"))->font().family(), QStringLiteral("微软雅黑"));
    }

    // The language pass relabels from the KeyOptions table; labels shared by one value
    // are taken from the last of them in the file.
    void keyOptionsOrder()
    {
        QTemporaryDir languages;
        QFile file(languages.filePath(QStringLiteral("en.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"mouse": {"KeyOptions": [
            {"value": "0x0100", "label": "A"}, {"value": "0x0200", "label": "R"},
            {"value": "0x0100", "label": "B"}, {"value": "0x0100", "label": "C"},
            {"value": "0x0100", "label": "D"}],
            "ProfileOptions": [{"value": 0, "option": "1"}]}})");
        file.close();
        LanguageLoader().LoadLanguageTexts(languages.path());
        emit PostMsg::Instance()->SigAllLanguage(0);

        QCOMPARE(text(QStringLiteral("FireKey")), QStringLiteral("A"));
        QCOMPARE(text(QStringLiteral("LeftKey_3")), QStringLiteral("A"));
        QCOMPARE(text(QStringLiteral("VolumeUp_2")), QStringLiteral("B"));
        QCOMPARE(text(QStringLiteral("VolumeUp_14")), QStringLiteral("C"));
        for (const char *name : { "BackMusic", "Button9", "Button12", "VolumeUp_8" })
            QCOMPARE(text(name), QStringLiteral("D"));
        // One label of 0x0200: its items 1 to 3 are missing and empty.
        QCOMPARE(text(QStringLiteral("VolumeDown_14")), QString());
        QCOMPARE(text(QStringLiteral("RightKey_3")), QString());
        // A profile label "1" leaves no prefix: once a device is opened the items are bare numbers.
        page->SlotUpDataConfigUI(3, 1, true);
        deviceCacheName = QStringLiteral("OrderMouse");
        WriteDeviceInfoFile(deviceCacheName, plainImage());
        emit PostMsg::Instance()->SigAllLanguage(0);
        auto *profiles = child<QComboBox>(QStringLiteral("ProjectChoose"));
        QCOMPARE(profiles->itemText(0), QStringLiteral("1"));
        QCOMPARE(profiles->itemText(2), QStringLiteral("3"));
    }

    // A new language relabels the keys from the cache while the mouse is offline and
    // from the live image while online, keeping the chosen profile without a switch.
    void languageSwitch()
    {
        FlashDataMap cached = plainImage();
        cached.keyFunction[0] = { 4, 10, 3 }; // fire key
        FlashDataMap live = plainImage();
        live.keyFunction[0] = { 9, 0, 0 }; // profile switch
        deviceCacheName = QStringLiteral("LanguageMouse");
        WriteDeviceInfoFile(deviceCacheName, cached);
        flashDataMap = live;
        page->SlotUpDataConfigUI(4, 2, true);
        auto *profiles = child<QComboBox>(QStringLiteral("ProjectChoose"));
        QSignalSpy switched(profiles, QOverload<int>::of(&QComboBox::currentIndexChanged));
        QSignalSpy announced(PostMsg::Instance(), &PostMsg::SigAddConfig);

        lastOnline = false;
        emit PostMsg::Instance()->SigAllLanguage(1);
        const QString fireKey = languageTexts(LanguageTables::KeyOptions, "4", 1).value(0);
        QVERIFY(!fireKey.isEmpty());
        QCOMPARE(text(QStringLiteral("FireKey")), fireKey);
        QCOMPARE(text(QStringLiteral("DPI_6")), fireKey);
        QCOMPARE(text(QStringLiteral("ImportData")), languageText(LanguageTables::key, "Import", 1));
        QCOMPARE(text(QStringLiteral("OutputData")), languageText(LanguageTables::key, "Export", 1));
        QString prefix = languageText(LanguageTables::ProfileOptions, "0", 1);
        prefix.remove(QLatin1Char('1'));
        QCOMPARE(profiles->currentIndex(), 2);
        QCOMPARE(profiles->currentText(), prefix + QStringLiteral("3"));
        QCOMPARE(profiles->count(), 4);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).toString(), prefix + QStringLiteral("3"));

        lastOnline = true;
        emit PostMsg::Instance()->SigAllLanguage(2);
        QCOMPARE(text(QStringLiteral("FireKey")), languageTexts(LanguageTables::KeyOptions, "9", 2).value(0));
        QCOMPARE(switched.count(), 0);

        // A language change event puts the form's own texts back, the profile kept.
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(page, &change);
        QCOMPARE(profiles->currentIndex(), 2);
        QCOMPARE(switched.count(), 0);
    }

    // A mouse read while online whose cache the reader refuses (it holds a function no
    // mouse is known to store, past the model's keys): a language switch still labels
    // the rows with what the mouse holds, not with the rows' defaults.
    void languageSwitchWithoutReadableCache()
    {
        FlashDataMap live = plainImage();
        live.keyFunction[0] = { 9, 0, 0 }; // profile switch
        live.keyFunction[15] = { 12, 0, 0 };
        deviceCacheName = QStringLiteral("LanguageMouse");
        WriteDeviceInfoFile(deviceCacheName, live);
        FlashDataMap cached;
        QVERIFY(!ReadDeviceInfoFile(deviceCacheName, &cached));
        flashDataMap = live;
        lastOnline = true;
        deliverDeviceImage(live);
        QCOMPARE(text(QStringLiteral("FireKey")), text(QStringLiteral("DPI_3")));

        emit PostMsg::Instance()->SigAllLanguage(1);
        const QString profileSwitch = languageTexts(LanguageTables::KeyOptions, "9", 1).value(0);
        QVERIFY(!profileSwitch.isEmpty());
        QCOMPARE(text(QStringLiteral("FireKey")), profileSwitch);
        QCOMPARE(page->keyKind(0), 9);
    }

    // The image held may be another device's (the one opened before, the opened mouse's
    // own read not in yet): a language switch then labels the rows from the opened
    // mouse's cache, never from that image.
    void languageSwitchWithAnotherDevicesImage()
    {
        FlashDataMap cachedImage = plainImage();
        cachedImage.keyFunction[0] = { 9, 0, 0 }; // profile switch
        deviceCacheName = QStringLiteral("CachedMouse");
        WriteDeviceInfoFile(deviceCacheName, cachedImage);
        FlashDataMap check;
        QVERIFY(ReadDeviceInfoFile(deviceCacheName, &check));
        deliverDeviceImage(cachedImage);
        flashDataMap = plainImage();
        lastOnline = true;
        // Bound anew: the image is not read from the bound device.
        SettingsImage::bind(QByteArrayLiteral("sim:opened"), currentDevice, nullptr);
        QVERIFY(!SettingsImage::holdsOpenedDevice());

        emit PostMsg::Instance()->SigAllLanguage(1);
        QCOMPARE(page->keyKind(0), 9);
        QCOMPARE(text(QStringLiteral("FireKey")), languageTexts(LanguageTables::KeyOptions, "9", 1).value(0));
    }

    // The macro list: the macro files by name ignoring case, hidden fillers up to seven.
    void macroList_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("three") << QStringList { "c.ini", "a.ini", "B.ini" } << QStringList { "a", "B", "c" };
        QTest::newRow("xml in names") << QStringList { "myxml.ini", "list.xml", "xmlB.ini", "a.ini" }
                                      << QStringList { "a", "myxml", "xmlB" };
        QTest::newRow("only the last .ini goes")
            << QStringList { "x.ini.ini", "y.txt", "z.INI", ".hidden.ini", "ok.ini" } << QStringList { "ok" };
        QTest::newRow("seven") << QStringList { "1.ini", "2.ini", "3.ini", "4.ini", "5.ini", "6.ini",
            "7.ini" } << QStringList { "1", "2", "3", "4", "5", "6", "7" };
        QTest::newRow("eight") << QStringList { "1.ini", "2.ini", "3.ini", "4.ini", "5.ini", "6.ini", "7.ini",
            "8.ini" } << QStringList { "1", "2", "3", "4", "5", "6", "7", "8" };
        QTest::newRow("none") << QStringList { "notes.txt" } << QStringList {};
    }

    void macroList()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, shown);
        writeMacroFiles(files);
        for (int build = 0; build < 2; ++build) {
            if (build == 0) {
                delete page;
                page = new Buttoninterface; // the first build, in the constructor
            } else {
                emit PostMsg::Instance()->SigAddMacroButton();
            }
            const QList<QToolButton *> buttons = macroEntries();
            QCOMPARE(buttons.size(), shown.isEmpty() ? 0 : qMax(7, shown.size()));
            for (int i = 0; i < buttons.size(); ++i) {
                const bool macro = i < shown.size();
                QCOMPARE(buttons[i]->text(), macro ? shown[i] : QString());
                QCOMPARE(buttons[i]->isEnabled(), macro);
                QCOMPARE(buttons[i]->isHidden(), !macro);
                QCOMPARE(buttons[i]->group() != nullptr, macro);
            }
        }
    }

    // A macro file written while the page was built is listed after SigAddMacroButton,
    // and a macro entry is one of the panel's exclusive functions.
    void macroListRebuilt()
    {
        writeMacroFiles({ QStringLiteral("b.ini") });
        delete page;
        page = new Buttoninterface;
        writeMacroFiles({ QStringLiteral("A.ini") });
        QCOMPARE(macroEntries().value(0)->text(), QStringLiteral("b"));
        emit PostMsg::Instance()->SigAddMacroButton();
        QCOMPARE(macroEntries().size(), 7);
        QCOMPARE(macroEntries().value(0)->text(), QStringLiteral("A"));
        QCOMPARE(macroEntries().value(1)->text(), QStringLiteral("b"));

        QToolButton *macro = macroEntries().value(1);
        QCOMPARE(macro->styleSheet(),
            "QToolButton{color: rgb(" + ConfigTable::colorTriple(ConfigTable::SkinColor::Button)
                + ";);border-image: url(" + AppDir()
                + "/Picture/Buttoninterface/CMenuTitle.png);}QToolButton:hover{background-image: "
                  "none;}QToolButton:checked{border-image: url("
                + AppDir() + "/Picture/Buttoninterface/CMenuTitleChecked.png);}");
        QAbstractButton *player = child<QAbstractButton>(QStringLiteral("Player"));
        player->click();
        macro->click();
        QVERIFY(macro->isChecked());
        QVERIFY(!player->isChecked());
    }

    // Teardown while a device thread keeps sending images ends, and the thread too.
    void teardownWhileEmitting()
    {
        std::atomic<bool> stop { false };
        std::atomic<int> sent { 0 };
        QThread *emitter = QThread::create([&] {
            while (!stop) {
                emit PostMsg::Instance()->SigUpDataLightUIButton(plainImage());
                ++sent;
            }
        });
        emitter->start();
        WAIT_VERIFY_WITH_TIMEOUT(sent > 3, 5000);
        // A hung teardown never returns: the suite's watchdog stops it and prints its stack.
        delete page;
        page = nullptr;
        const int after = sent;
        WAIT_VERIFY_WITH_TIMEOUT(sent > after + 3, 5000); // nobody holds the emitter any more
        stop = true;
        // Long: on a busy machine the other thread can be held for seconds.
        QVERIFY2(emitter->wait(20000), "the emitting thread did not end");
        delete emitter;
    }
};

QTEST_MAIN(TestKeyPage)
#include "tst_keypage.moc"
