// Device answers that parse but hold values out of range or unknown to the tables: an
// odd field in the mouse's settings image, or an odd report, opened and shown through
// the real window, every page visited. Nothing crashes or freezes, the device gets no
// silent correction (the window holds the image byte for byte as the mouse does), and
// a later change of the user's touches only its own field. A failed mix is replayed
// with ODDANSWERS_SEED set to the seed it printed.

#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareImage.h"
#include "core/hub/Globals.h"
#include "core/platform/Clock.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/MacroIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/sensor/Advanced.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/shell/Dialog.h"
#include "widgets/shell/DialogMain.h"

#include "ComboChoice.h"
#include "FirmwareFiles.h"
#include "ImageFixtures.h"
#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "Settle.h"
#include "ShortTimers.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <cstddef>
#include <cstring>
#include <utility>

namespace
{
const QByteArray Receiver("sim:receiver4:0");
const QByteArray Wired("sim:wired:1");
const char *const NavButtons[]
    = { "PreButton", "ButtonMain", "SensorButton", "MacroButton", "LightsButton", "Advanced", "FormSetting" };
const int SleepCodes[] = { 1, 3, 6, 12, 18, 30, 60, 90 };

constexpr int keyFunctionAt(int key)
{
    return int(offsetof(FlashDataMap, keyFunction)) + 3 * key;
}
constexpr int keyEventsAt(int key)
{
    return int(offsetof(FlashDataMap, keyEvents)) + 52 * key;
}
constexpr int macroAt(int key)
{
    return int(offsetof(FlashDataMap, macro)) + 592 * key;
}
constexpr int stageAt(int stage)
{
    return int(offsetof(FlashDataMap, dpiStage)) + 6 * stage;
}

FlashDataMap stored()
{
    FlashDataMap image;
    SimulationControl::storedImage(Receiver, &image);
    return image;
}

void putBytes(FlashDataMap &image, int offset, const QByteArray &bytes)
{
    std::memcpy(image.bytes() + offset, bytes.constData(), size_t(bytes.size()));
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(uint8_t(v)));
    return b;
}

// One odd field: its bytes at an offset of the image.
struct OddField {
    OddField(const char *name, int offset, const QByteArray &bytes, int secondOffset = -1,
        const QByteArray &secondBytes = QByteArray())
        : name(name)
        , offset(offset)
        , bytes(bytes)
        , secondOffset(secondOffset)
        , secondBytes(secondBytes)
    {
    }
    const char *name;
    int offset;
    QByteArray bytes;
    int secondOffset;
    QByteArray secondBytes;
};

// Every field the mouse reports with values the tables or ranges do not hold.
QList<OddField> oddFields()
{
    QByteArray emptyMacroKey = bytes({ 6, 2, 0 });
    QByteArray oddMacro = bytes({ 3, 'o', 'd', 'd' }) + QByteArray(27, '\0') + bytes({ 250 });
    for (int i = 0; i < 70; ++i)
        oddMacro += bytes({ i % 2, 1, 4 + i % 20, 0, 10, 0, 0, 0 });
    QByteArray longMacro = bytes({ 5 }) + QByteArray("long", 4) + QByteArray(25, '\0') + bytes({ 250 });
    return {
        { "report rate 0", 0, bytes({ 0 }) },
        { "report rate 3", 0, bytes({ 3 }) },
        { "report rate 0xFF", 0, bytes({ 0xFF }) },
        { "stage count 0", 1, bytes({ 0 }) },
        { "stage count 9", 1, bytes({ 9 }) },
        { "stage count 255, current 200", 1, bytes({ 255, 200 }) },
        { "current stage 8", 2, bytes({ 8 }) },
        { "current stage 255", 2, bytes({ 255 }) },
        { "stage count 4, current 6", 1, bytes({ 4, 6 }) },
        { "20K fps 7", 4, bytes({ 7 }) },
        { "lift-off 0", 5, bytes({ 0 }) },
        { "lift-off 9", 5, bytes({ 9 }) },
        { "debounce 255", 6, bytes({ 255 }) },
        { "motion sync 9", 7, bytes({ 9 }) },
        { "sleep 7", 8, bytes({ 7 }) },
        { "sleep 255", 8, bytes({ 255 }) },
        { "angle snapping 9", 9, bytes({ 9 }) },
        { "ripple 9", 10, bytes({ 9 }) },
        { "performance 5, time 2", 12, bytes({ 5, 2 }) },
        { "performance time 255", 13, bytes({ 255 }) },
        { "sensor mode 9", 14, bytes({ 9 }) },
        { "angle tune 127", 15, bytes({ 127 }) },
        { "angle tune -128", 15, bytes({ 0x80 }) },
        { "stage DPI code 0xFF, range 0xFF", stageAt(0), bytes({ 0xFF, 0xFF, 0xFF }) },
        { "stage DPI code 0", stageAt(1), bytes({ 0, 0, 0 }) },
        // A code the sensor table has no DPI for: the stage says so, the slider stops at
        // its end.
        { "current stage DPI code 0xFF, range 0xFF", stageAt(1), bytes({ 0xFF, 0xFF, 0xFF }) },
        { "current stage DPI off step", stageAt(1), bytes({ 0x13, 0x13, 0x11 }) },
        { "DPI indicator mode 200", 84, bytes({ 200 }) },
        { "DPI indicator brightness, speed 255", 85, bytes({ 255, 255, 9 }) },
        { "light mode 200", 88, bytes({ 200 }) },
        { "light speed, brightness 255, on 9", 92, bytes({ 255, 255, 9 }) },
        { "key kind 0xEE", keyFunctionAt(0), bytes({ 0xEE, 0x12, 0x34 }) },
        { "mouse button 0x80", keyFunctionAt(1), bytes({ 1, 0x80, 0 }) },
        { "DPI switch 99", keyFunctionAt(2), bytes({ 2, 99, 99 }) },
        { "report-rate switch 0x77", keyFunctionAt(3), bytes({ 7, 0x77, 0 }) },
        { "profile switch 9", keyFunctionAt(4), bytes({ 9, 9, 9 }) },
        { "DPI lock 0xFFFF", keyFunctionAt(5), bytes({ 10, 0xFF, 0xFF }) },
        { "scroll 0xF0", keyFunctionAt(0), bytes({ 11, 0xF0, 0xF0 }) },
        { "rapid fire 0, 0", keyFunctionAt(1), bytes({ 4, 0, 0 }) },
        { "key events, none", keyFunctionAt(2), bytes({ 5, 0, 0 }) },
        { "key events, 200 of them", keyFunctionAt(2), bytes({ 5, 0, 0 }), keyEventsAt(2), bytes({ 200 }) },
        { "key event of an unknown usage", keyFunctionAt(3), bytes({ 5, 0, 0 }), keyEventsAt(3),
            bytes({ 2, 0, 0, 0, 0, 1, 0xE7, 0x00, 0, 0, 0, 0, 1, 1, 0xE7, 0x00 }) },
        { "key event of an unknown consumer usage", keyFunctionAt(4), bytes({ 5, 0, 0 }), keyEventsAt(4),
            bytes({ 2, 0, 0, 0, 0, 2, 0x34, 0x12, 0, 0, 0, 0, 1, 2, 0x34, 0x12 }) },
        { "key event of type 9, action 7", keyFunctionAt(5), bytes({ 5, 0, 0 }), keyEventsAt(5),
            bytes({ 2, 0, 0, 0, 7, 9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }) },
        { "macro key, empty record", keyFunctionAt(0), emptyMacroKey },
        { "unbound macro record, 250 steps", macroAt(1), longMacro },
        { "unbound macro record, name 200 bytes", macroAt(2), bytes({ 200, 'x', 'y' }) },
        { "unbound macro record, name of a path", macroAt(3), bytes({ 5, '.', '.', '/', '.', '.' }) },
        { "macro key, slot 200", keyFunctionAt(0), bytes({ 6, 200, 1 }) },
        { "macro key, slot 255 repeat 0", keyFunctionAt(1), bytes({ 6, 255, 0 }) },
        { "macro key, slot of no macro", keyFunctionAt(0), bytes({ 6, 5, 1 }) },
        { "macro key, 250 steps of a name not on disk", keyFunctionAt(0), bytes({ 6, 0, 1 }), macroAt(0),
            oddMacro },
        { "macro key, no name, 5 steps", keyFunctionAt(0), bytes({ 6, 0, 1 }), macroAt(0),
            bytes({ 0 }) + QByteArray(30, '\0') + bytes({ 5, 0, 1, 4, 0, 9, 0, 0, 0 }) },
        { "macro key, name 30 bytes of 0xFF", keyFunctionAt(0), bytes({ 6, 0, 253 }), macroAt(0),
            bytes({ 30 }) + QByteArray(30, char(0xFF)) + bytes({ 1, 0, 1, 4, 0 }) },
        { "macro key, name 200 bytes", keyFunctionAt(0), bytes({ 6, 0, 255 }), macroAt(0),
            bytes({ 200, 'a', 'b' }) + QByteArray(28, 'c') + bytes({ 1, 0, 1, 4, 0 }) },
        { "macro key, name of a path", keyFunctionAt(0), bytes({ 6, 0, 1 }), macroAt(0),
            bytes({ 6, '.', '.', '/', '.', '.', '/' }) + QByteArray(24, '\0') + bytes({ 1, 0, 1, 4, 0 }) },
        { "macro key, zero steps", keyFunctionAt(0), bytes({ 6, 0, 1 }), macroAt(0),
            bytes({ 4, 'z', 'e', 'r', 'o' }) + QByteArray(26, '\0') + bytes({ 0 }) },
        { "macro key, steps of type 9", keyFunctionAt(0), bytes({ 6, 0, 1 }), macroAt(0),
            bytes({ 3, 't', 'y', 'p' }) + QByteArray(27, '\0')
                + bytes({ 2, 7, 9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 4, 0, 0, 0, 0, 0 }) },
    };
}

// Reports of values the tables do not hold, or of no known kind.
struct OddReport {
    const char *name;
    int type;
    int subType;
    const char *payload;
    int length;
};
const OddReport OddReports[] = {
    { "type 99", 99, 0, "\x01\x02", 2 },
    { "sub-type 0x33", 8, 0x33, "\x01", 1 },
    { "rate 0x77", 8, 0, "\x77", 1 },
    { "rate 0", 8, 0, "\x00", 1 },
    { "stage 8", 8, 4, "\x08", 1 },
    { "stage 255", 8, 4, "\xFF", 1 },
    { "DPI indicator 0xFF", 8, 0x4C, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8 },
    { "light bar 0xFF", 8, 0xA0, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 9 },
    { "profile 4", 14, 0, "\x04", 1 },
    { "profile 255", 14, 0, "\xFF", 1 },
    { "status flags 0xFF", 10, 0, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7 },
    { "receiver record", 21, 0, "", 0 },
    { "battery 250, charging 7", 4, 0, "\xFA\x07\x00\x00", 4 },
    { "version", 18, 0, "", 0 },
};
const int OddReportCount = int(sizeof OddReports / sizeof OddReports[0]);

void injectReport(int index)
{
    const OddReport &report = OddReports[index];
    SimulationControl::injectEvent(SimulationControl::eventHeader(report.type, report.subType),
        QByteArray(report.payload, report.length));
}

// What the window shows for some odd answers, as "control=text" pairs, the control
// named by the end of its path on its page: the fallback of a value no control offers,
// or the clamp of a value beyond a control's range.
const QHash<QString, QString> &shownFallbacks()
{
    static const QHash<QString, QString> fallbacks {
        // No rate is offered for the code: none is shown.
        { "report rate 0xFF", "PreVier/ReportValue=;/Button1000HZ/=0 1000Hz" },
        // At least one stage, at most eight; a current stage beyond them is the last.
        { "stage count 0", "/ChooseEvent/=0 1;/BlueButton/=1 400;PreVier/DpiValue=400" },
        { "stage count 9", "/ChooseEvent/=7 8;/BrightRedButton/=1 800" },
        { "stage count 255, current 200",
            "/ChooseEvent/=7 8;/LightYellowButton/=1 26000;PreVier/DpiValue=26000" },
        { "current stage 255", "/LightYellowButton/=1 26000;/spinBoxA/=26000 " },
        { "lift-off 9", "PreVier/LodValue=" },
        { "sensor mode 9", "/ModelChoose/=-1 " },
        // The slider stops at its end; the text says what the mouse holds.
        { "angle tune 127", "/AngleSet/=30;/Keydown_6/=127° " },
        { "angle tune -128", "/AngleSet/=-30;/Keydown_6/=-128° " },
        { "stage DPI code 0", "PreVier/DpiValue=50;/spinBoxA/=50 " },
        // A code the sensor table has no DPI for: the stage says so, the slider stops at
        // its end.
        { "current stage DPI code 0xFF, range 0xFF",
            "PreVier/DpiValue=0;/spinBoxA/=50 ;/BrightRedButton/=1 0;/horizontalSliderC/=50" },
        { "DPI indicator brightness, speed 255", "/LightH/=10" },
        // A function the panel has no entry for reads as its bytes.
        { "key kind 0xEE", "/FireKey/=0 EE 12 34" },
        { "mouse button 0x80", "/RightKey/=0 01 80 00" },
        { "macro key, slot 200", "/FireKey/=0 Macro: " },
        { "macro key, name 200 bytes", "/FireKey/=0 Macro: abcccccccccccccccccccccccccccc" },
        { "battery 250, charging 7", "gauge=250%;bar=100;charging=1" },
        { "version 0xFFFF", "PreVier/MouseValue=v255.FF" },
        { "profile named 4", "PreVier/ConfigValue=" },
    };
    return fallbacks;
}
} // namespace

class TestOddAnswers : public WindowTest
{
    Q_OBJECT

    QByteArray log;

    // The one settle: a re-read the throttle put off comes once three seconds have passed
    // on the window's clock, which this suite moves itself. `also`: what else must hold.
    void settle(const std::function<bool()> &also = {})
    {
        SettleRule rule;
        rule.movesClock = true;
        rule.also = also;
        rule.limitMs = 20000;
        ::settle(rule, log);
    }

    void visitEveryPage()
    {
        for (const char *name : NavButtons) {
            QTest::mouseClick(top->findChild<QAbstractButton *>(QLatin1String(name)), Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        pagesShown(top);
    }

    // Every key row selected (the function panel opens on its function) and every macro
    // listed shown: what a user looks at, which writes nothing.
    void selectEveryRow()
    {
        QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
        auto *keys = top->findChild<Buttoninterface *>();
        for (const char *row : { "FireKey", "RightKey", "BackKey", "TopMusic", "StartPause", "BackMusic" }) {
            auto *button = keys->findChild<QAbstractButton *>(QLatin1String(row));
            if (button && button->isVisible())
                QTest::mouseClick(button, Qt::LeftButton);
        }
        QTest::mouseClick(top->findChild<QAbstractButton *>("MacroButton"), Qt::LeftButton);
        auto *macros = top->findChild<QListWidget *>("listWidgetHong");
        for (int i = 0; macros && i < macros->count(); ++i) {
            macros->scrollToItem(macros->item(i));
            QTest::mouseClick(
                macros->viewport(), Qt::LeftButton, {}, macros->visualItemRect(macros->item(i)).center());
        }
        QCoreApplication::processEvents();
    }

    // Every control of the pages, the home page's values and the battery gauge.
    QMap<QString, QString> shown()
    {
        QMap<QString, QString> all = pagesShown(top);
        for (const char *label : { "DpiValue", "ReportValue", "LodValue", "DebunceValue", "ConfigValue",
                 "MouseValue", "DongleValue" })
            all.insert(QStringLiteral("PreVier/") + QLatin1String(label),
                top->findChild<QLabel *>(QLatin1String(label))->text());
        all.insert("gauge", frameChild<QLabel>(top, "label_2")->text());
        all.insert("bar", QString::number(frameChild<QProgressBar>(top, "progressBar")->value()));
        all.insert("charging",
            QString::number(frameChild<QLabel>(top, "label")->isVisibleTo(top->findChild<Dialog *>())));
        return all;
    }

    // What the window shows is what a fresh read of the mouse shows (the battery aside:
    // an injected level is no state of the simulated mouse).
    void showsAFreshRead()
    {
        QMap<QString, QString> before = shown();
        SettingsImage::requestFullRead();
        QTest::qWait(20);
        settle();
        QMap<QString, QString> after = shown();
        for (const char *gauge : { "gauge", "bar", "charging" }) {
            before.remove(QLatin1String(gauge));
            after.remove(QLatin1String(gauge));
        }
        QVERIFY2(before == after,
            qPrintable(log + ": shown before a fresh read\n" + shownDifferences(before, after)));
    }

    // The row's fallbacks are on show.
    void showsFallbacks()
    {
        const QString expected = shownFallbacks().value(QString::fromUtf8(log));
        if (expected.isEmpty())
            return;
        const QMap<QString, QString> all = shown();
        for (const QString &pair : expected.split(QLatin1Char(';'))) {
            const QString control = pair.section(QLatin1Char('='), 0, 0);
            const QString text = pair.section(QLatin1Char('='), 1);
            QStringList found;
            for (auto it = all.begin(); it != all.end(); ++it)
                if (it.key() == control || it.key().endsWith(control))
                    found << it.value();
            QVERIFY2(found.size() == 1, qPrintable(log + ": no one control " + control));
            QCOMPARE(found.first(), text);
        }
    }

    // The window holds what the mouse holds, byte for byte.
    void holdsTheMouse(const FlashDataMap &expected)
    {
        settle();
        if (QTest::currentTestFailed())
            return;
        const QString storedDiff = firstDifference(stored(), expected);
        QVERIFY2(storedDiff.isEmpty(), qPrintable(log + ": the mouse holds " + storedDiff));
        const QString shownDiff = firstDifference(SettingsImage::snapshot(), expected);
        QVERIFY2(shownDiff.isEmpty(), qPrintable(log + ": the window holds " + shownDiff));
    }

    // What the mouse holds now in the bytes a change of the user's may touch.
    void absorb(FlashDataMap &expected, int offset, int count)
    {
        const FlashDataMap now = stored();
        std::memcpy(expected.bytes() + offset, now.bytes() + offset, size_t(count));
    }

    // The user picks another sleep time; only its byte changes on the mouse.
    void changeSleep(FlashDataMap &expected, int item)
    {
        QTest::mouseClick(top->findChild<QAbstractButton *>("Advanced"), Qt::LeftButton);
        auto *list = top->findChild<Advanced *>()->findChild<QComboBox *>("StopClose");
        QVERIFY2(list && list->isVisible(), log.constData());
        QVERIFY(chooseComboItem(list, item));
        expected.sleepTime = uint8_t(SleepCodes[item]);
    }

private slots:
    void oddImageField_data()
    {
        QTest::addColumn<int>("field");
        const QList<OddField> fields = oddFields();
        for (int i = 0; i < fields.size(); ++i)
            QTest::newRow(fields[i].name) << i;
    }

    void oddImageField()
    {
        const ShortTimers shortTimers;
        QFETCH(int, field);
        const OddField odd = oddFields().at(field);
        log = QTest::currentDataTag();
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        FlashDataMap expected = stored();
        putBytes(expected, odd.offset, odd.bytes);
        if (odd.secondOffset >= 0)
            putBytes(expected, odd.secondOffset, odd.secondBytes);
        QVERIFY(SimulationControl::setStoredImage(Receiver, expected));
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        visitEveryPage();
        selectEveryRow();
        holdsTheMouse(expected);
        if (QTest::currentTestFailed())
            return;
        showsFallbacks();
        if (QTest::currentTestFailed())
            return;
        showsAFreshRead();
        if (QTest::currentTestFailed())
            return;
        const int item = (sleepItemOf(expected.sleepTime) + 1) % 8;
        changeSleep(expected, item);
        if (QTest::currentTestFailed())
            return;
        visitEveryPage();
        holdsTheMouse(expected);
        if (!QTest::currentTestFailed())
            showsAFreshRead();
    }

    // Odd answers of the mouse and the receiver, and odd reports, once the device is open.
    void oddAnswer_data()
    {
        QTest::addColumn<int>("type"); // -1: no report
        QTest::addColumn<int>("subType");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("receiverRecords"); // status-LED option, light bar, LEDs, long range
        QTest::addColumn<int>("battery"); // level and charging byte; -1: as it is
        QTest::addColumn<int>("version"); // -1: as it is
        QTest::addColumn<int>("profile"); // the profile the mouse names when asked; -1: its own

        const QByteArray none;
        QTest::newRow("unknown report type") << 99 << 0 << bytes({ 1, 2, 3, 4 }) << none << -1 << -1 << -1;
        QTest::newRow("unknown report sub-type") << 8 << 0x33 << bytes({ 1 }) << none << -1 << -1 << -1;
        QTest::newRow("rate report 0") << 8 << 0 << bytes({ 0 }) << none << -1 << -1 << -1;
        QTest::newRow("rate report 0x77") << 8 << 0 << bytes({ 0x77 }) << none << -1 << -1 << -1;
        QTest::newRow("stage report 8") << 8 << 4 << bytes({ 8 }) << none << -1 << -1 << -1;
        QTest::newRow("stage report 255") << 8 << 4 << bytes({ 255 }) << none << -1 << -1 << -1;
        QTest::newRow("DPI indicator report of 0xFF")
            << 8 << 0x4C << QByteArray(8, char(0xFF)) << none << -1 << -1 << -1;
        QTest::newRow("light bar report of 0xFF")
            << 8 << 0xA0 << QByteArray(9, char(0xFF)) << none << -1 << -1 << -1;
        QTest::newRow("profile 4") << 14 << 0 << bytes({ 4 }) << none << -1 << -1 << -1;
        QTest::newRow("profile 255") << 14 << 0 << bytes({ 255 }) << none << -1 << -1 << -1;
        QTest::newRow("every status flag 0xFF")
            << 10 << 0 << QByteArray(7, char(0xFF)) << none << -1 << -1 << -1;
        QTest::newRow("receiver record report") << 21 << 0 << none << none << -1 << -1 << -1;
        QTest::newRow("battery 250, charging 7") << -1 << 0 << none << none << (250 << 8 | 7) << -1 << -1;
        QTest::newRow("battery 101") << -1 << 0 << none << none << (101 << 8) << -1 << -1;
        QTest::newRow("version 0xFFFF") << 18 << 0 << none << none << -1 << 0xFFFF << -1;
        QTest::newRow("version 0x00FF") << 18 << 0 << none << none << -1 << 0x00FF << -1;
        QTest::newRow("receiver records out of range")
            << -1 << 0 << none << bytes({ 9, 200, 1, 2, 3, 255, 255, 9, 9, 9, 9, 7 }) << -1 << -1 << -1;
        QTest::newRow("profile named 4") << -1 << 0 << none << none << -1 << -1 << 4;
        QTest::newRow("profile named 255") << 14 << 0 << bytes({ 255 }) << none << -1 << -1 << 255;
        QTest::newRow("receiver records zero")
            << 21 << 0 << none << bytes({ 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF }) << -1 << -1 << -1;
    }

    void oddAnswer()
    {
        const ShortTimers shortTimers;
        QFETCH(int, type);
        QFETCH(int, subType);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, receiverRecords);
        QFETCH(int, battery);
        QFETCH(int, version);
        QFETCH(int, profile);
        log = QTest::currentDataTag();
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        FlashDataMap expected = stored();
        const QByteArray path = Receiver;
        DongleRGB rgb {};
        uint8_t lightBar[DongleLightBarSize] = {};
        uint8_t leds[DongleIndicatorLedSize] = {};
        if (!receiverRecords.isEmpty()) {
            QVERIFY(UsbFinderC_Get4KDongleRGBValue(path.constData(), &rgb));
            rgb.bytes[0] = uint8_t(receiverRecords[0]);
            std::memcpy(lightBar, receiverRecords.constData() + 1, DongleLightBarSize);
            std::memcpy(leds, receiverRecords.constData() + 8, DongleIndicatorLedSize);
            QVERIFY(UsbFinderC_Set4KDongleRGB(path.constData(), &rgb));
            QVERIFY(UsbFinderC_SetDongleRGBBarMode(path.constData(), lightBar));
            QVERIFY(UsbFinderC_SetDongleIndicatorLed(path.constData(), leds));
            QVERIFY(SimulationControl::setLongRangeByte(path, uint8_t(receiverRecords[11])));
        }
        if (version >= 0)
            QVERIFY(SimulationControl::setMouseVersion(path, uint16_t(version)));
        if (profile >= 0)
            QVERIFY(SimulationControl::setProfileAnswer(path, profile));
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        settle();
        if (battery >= 0)
            QVERIFY(SimulationControl::setOddBattery(path, uint8_t(battery >> 8), uint8_t(battery)));
        if (type >= 0)
            SimulationControl::injectEvent(SimulationControl::eventHeader(type, subType), payload);
        visitEveryPage();
        holdsTheMouse(expected);
        if (QTest::currentTestFailed())
            return;
        showsFallbacks();
        if (QTest::currentTestFailed())
            return;
        // Nothing shown was written back to the receiver.
        if (!receiverRecords.isEmpty()) {
            DongleRGB rgbNow {};
            uint8_t lightBarNow[DongleLightBarSize] = {};
            uint8_t ledsNow[DongleIndicatorLedSize] = {};
            uint8_t longRange = 0;
            QVERIFY(UsbFinderC_Get4KDongleRGBValue(path.constData(), &rgbNow));
            QVERIFY(UsbFinderC_GetDongleRGBBarMode(path.constData(), lightBarNow));
            QVERIFY(UsbFinderC_GetDongleIndicatorLed(path.constData(), ledsNow));
            QVERIFY(UsbFinderC_GetLongRangeMode(path.constData(), &longRange));
            QCOMPARE(bytesOf(rgbNow), bytesOf(rgb));
            QCOMPARE(QByteArray(reinterpret_cast<char *>(lightBarNow), DongleLightBarSize),
                QByteArray(reinterpret_cast<char *>(lightBar), DongleLightBarSize));
            QCOMPARE(QByteArray(reinterpret_cast<char *>(ledsNow), DongleIndicatorLedSize),
                QByteArray(reinterpret_cast<char *>(leds), DongleIndicatorLedSize));
            QCOMPARE(int(longRange), int(uint8_t(receiverRecords[11])));
        }
        // A report of changed settings asks a re-read, put off until three seconds have
        // passed since the last; the window writes nothing until it has come.
        if (rereadDeferred) {
            Clock::advance(3100);
            WAIT_VERIFY2_WITH_TIMEOUT(!rereadDeferred, log + ": the re-read stayed put off", 5000);
            settle();
        }
        changeSleep(expected, (sleepItemOf(expected.sleepTime) + 1) % 8);
        if (QTest::currentTestFailed())
            return;
        visitEveryPage();
        holdsTheMouse(expected);
        if (!QTest::currentTestFailed())
            showsAFreshRead();
    }

    // Odd fields in random images and odd reports between random page visits, fresh
    // reads and changes of the user's: the mouse ends up holding each change and
    // nothing else, and the window what the mouse holds.
    void oddAnswersMixedWithChanges()
    {
        MixRun mix("ODDANSWERS_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        const QList<OddField> fields = oddFields();
        const FlashDataMap factory = stored();
        FlashDataMap expected = factory;
        // What each profile holds; the mouse runs `active`, whose image is `expected`.
        FlashDataMap profiles[4];
        for (int p = 0; p < 4; ++p)
            QVERIFY(SimulationControl::storedProfileImage(Receiver, p, &profiles[p]));
        int active = 0;
        // The mouse on its receiver, or on its cable.
        const bool wired = random.bounded(3) == 0;
        if (wired) {
            log += " (cable)";
            QVERIFY(SimulationControl::unplug(Receiver));
            QVERIFY(SimulationControl::plug(Wired));
        }
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;

        for (mix.startRounds(20000); mix.nextRound();) {
            log = QStringLiteral("seed %1%2, round %3:")
                      .arg(mix.seed())
                      .arg(wired ? " (cable)" : "")
                      .arg(mix.round())
                      .toUtf8();
            const int steps = random.bounded(1, 5);
            for (int step = 0; step < steps && !QTest::currentTestFailed(); ++step) {
                QTest::mouseClick(
                    top->findChild<QAbstractButton *>(NavButtons[random.bounded(7)]), Qt::LeftButton);
                const int what = random.bounded(18);
                if (what == 0) {
                    // Other settings on the mouse: a few odd fields, read afresh.
                    settle();
                    expected = random.bounded(3) == 0 ? factory : stored();
                    for (int n = random.bounded(1, 4); n > 0; --n) {
                        const OddField &odd = fields[random.bounded(fields.size())];
                        log += QByteArray(" [") + odd.name + "]";
                        putBytes(expected, odd.offset, odd.bytes);
                        if (odd.secondOffset >= 0)
                            putBytes(expected, odd.secondOffset, odd.secondBytes);
                    }
                    QVERIFY(SimulationControl::setStoredImage(Receiver, expected));
                    SettingsImage::requestFullRead();
                } else if (what == 1) {
                    const int report = random.bounded(OddReportCount);
                    log += QByteArray(" report ") + OddReports[report].name;
                    injectReport(report);
                } else if (what == 2) {
                    settle();
                    const int item = random.bounded(8);
                    log += " sleep " + QByteArray::number(item);
                    changeSleep(expected, item);
                } else if (what == 3) {
                    // A report rate the receiver offers; a fast one sets the sensor mode too.
                    settle();
                    const char *const rates[] = { "Button125HZ", "Button250HZ", "Button500HZ", "Button1000HZ",
                        "Button2000HZ", "Button4000HZ", "Button8000HZ" };
                    const int r = random.bounded(7);
                    QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
                    auto *button = top->findChild<Sensor *>()->findChild<QAbstractButton *>(rates[r]);
                    if (!button || !button->isVisible())
                        continue;
                    log += QByteArray(" rate ") + rates[r];
                    QTest::mouseClick(button, Qt::LeftButton);
                    settle();
                    absorb(expected, offsetof(FlashDataMap, reportRate), 1);
                    absorb(expected, offsetof(FlashDataMap, sensorMode), 1);
                } else if (what == 4) {
                    // A stage shown on the sensor page.
                    settle();
                    QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
                    const char *const stages[]
                        = { "BlueButton", "BrightRedButton", "RedButton", "YellowButton", "GreenButton",
                              "PurpleButton", "LightBlueButton", "LightYellowButton" };
                    const int stage = random.bounded(8);
                    auto *button = top->findChild<Sensor *>()->findChild<QAbstractButton *>(stages[stage]);
                    if (!button->isVisible())
                        continue;
                    log += " stage " + QByteArray::number(stage);
                    // The stage already shown current toggles nothing and writes nothing:
                    // after an odd current stage it is the last stage, which the mouse runs.
                    const bool shownCurrent = button->isChecked();
                    QTest::mouseClick(button, Qt::LeftButton);
                    if (!shownCurrent)
                        expected.dpiStageCurrent = uint8_t(stage);
                } else if (what == 8) {
                    // The factory reset, with odd reports while its wait stands: the
                    // mouse holds its reset image then, and the window that image.
                    settle();
                    const int first = random.bounded(OddReportCount);
                    const int second = random.bounded(OddReportCount);
                    log += QByteArray(" reset with ") + OddReports[first].name + ", "
                        + OddReports[second].name;
                    butler->setAnswer("ContainReset", [first](QWidget *w) {
                        injectReport(first);
                        w->findChild<QAbstractButton *>("OK")->click();
                    });
                    QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
                    QTest::mouseClick(
                        top->findChild<QWidget *>("FrameSetting")->findChild<QAbstractButton *>("Reset"),
                        Qt::LeftButton);
                    injectReport(second);
                    settle();
                    // The mouse runs its first profile again, every profile reset.
                    active = 0;
                    for (int p = 0; p < 4; ++p)
                        QVERIFY(SimulationControl::storedProfileImage(Receiver, p, &profiles[p]));
                    expected = profiles[0];
                } else if (what == 9 && !wired) {
                    // A pairing that fails, with odd reports while it runs.
                    settle();
                    const int first = random.bounded(OddReportCount);
                    log += QByteArray(" pairing with ") + OddReports[first].name;
                    SimulationControl::setTimings(200, 5);
                    SimulationControl::setPairingSucceeds(false);
                    butler->setAnswer("Match", [first](QWidget *dialog) {
                        auto *timer = new QTimer(dialog);
                        QObject::connect(
                            timer, &QTimer::timeout, dialog, [dialog, first, ticks = 0]() mutable {
                                auto *button = dialog->findChild<QAbstractButton *>("MatchButton");
                                if (pairState == 0 && button->isEnabled()) {
                                    button->click();
                                    injectReport(first);
                                } else if (pairState >= 2 || ++ticks > 250) {
                                    dialog->findChild<QAbstractButton *>("CloseButton")->click();
                                }
                            });
                        timer->start(20);
                    });
                    QTest::keyClick(top, Qt::Key_Space);
                    settle();
                } else if (what == 10) {
                    // A mouse button on a key: only that key's records may change.
                    settle();
                    const char *const rows[]
                        = { "RightKey", "BackKey", "TopMusic", "StartPause", "BackMusic" };
                    const int keys[] = { 1, 2, 3, 4, 5 };
                    const char *const entries[]
                        = { "LeftKey_3", "RightKey_3", "MidKey", "BackKey_2", "ForWardKey" };
                    const int row = random.bounded(5);
                    const int entry = random.bounded(5);
                    log += QByteArray(" key ") + rows[row] + " " + entries[entry];
                    QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
                    auto *page = top->findChild<Buttoninterface *>();
                    QTest::mouseClick(page->findChild<QAbstractButton *>(rows[row]), Qt::LeftButton);
                    auto *button = page->findChild<QAbstractButton *>(entries[entry]);
                    if (button->isVisible())
                        QTest::mouseClick(button, Qt::LeftButton);
                    settle();
                    absorb(expected, keyFunctionAt(keys[row]), 3);
                    absorb(expected, keyEventsAt(keys[row]), 52);
                    absorb(expected, macroAt(keys[row]), 592);
                } else if (what == 11) {
                    // DPI + or DPI - on the stage shown: only stage bytes may change.
                    settle();
                    const char *const name = random.bounded(2) ? "AddLevelA" : "ReduceLevelA";
                    log += QByteArray(" ") + name;
                    QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
                    QTest::mouseClick(
                        top->findChild<Sensor *>()->findChild<QAbstractButton *>(name), Qt::LeftButton);
                    settle();
                    absorb(expected, stageAt(0), 6 * FlashDataMap::StageCount);
                } else if (what == 12) {
                    // The DPI indicator's effect, or the lift-off distance.
                    settle();
                    const bool effect = random.bounded(2) == 0;
                    const int item = random.bounded(3);
                    log += QByteArray(effect ? " effect " : " lift-off ") + QByteArray::number(item);
                    QComboBox *list = nullptr;
                    if (effect) {
                        QTest::mouseClick(top->findChild<QAbstractButton *>("LightsButton"), Qt::LeftButton);
                        list = top->findChild<QWidget *>("frameEffect")->findChild<QComboBox *>("Model");
                    } else {
                        QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
                        list = top->findChild<Sensor *>()->findChild<QComboBox *>("LOD");
                    }
                    if (list && list->isVisible() && item < list->count())
                        QVERIFY(chooseComboItem(list, item));
                    settle();
                    if (effect) {
                        absorb(expected, offsetof(FlashDataMap, dpiLedMode), 1);
                        absorb(expected, offsetof(FlashDataMap, dpiLedOn), 1);
                    } else {
                        absorb(expected, offsetof(FlashDataMap, liftOffDistance), 1);
                    }
                } else if (what == 13) {
                    // Another profile, chosen on the key page.
                    settle();
                    auto *list = top->findChild<QComboBox *>("ProjectChoose");
                    QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
                    const int next = (active + random.bounded(1, 4)) % 4;
                    if (!list->isEnabled() || list->count() != 4)
                        continue;
                    log += " profile " + QByteArray::number(next);
                    QVERIFY(chooseComboItem(list, next));
                    settle();
                    profiles[active] = expected;
                    active = next;
                    expected = profiles[active];
                } else if (what == 14) {
                    // Another stage count.
                    settle();
                    QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
                    auto *list = top->findChild<Sensor *>()->findChild<QComboBox *>("ChooseEvent");
                    const int item = random.bounded(list->count());
                    log += " count " + QByteArray::number(item + 1);
                    QVERIFY(chooseComboItem(list, item));
                    settle();
                    absorb(expected, offsetof(FlashDataMap, dpiStageCount), 2);
                    absorb(expected, stageAt(0), 6 * FlashDataMap::StageCount);
                } else if (what == 15) {
                    // A switch of the sensor page.
                    settle();
                    const char *const switches[]
                        = { "MotionSync_2", "StraightLine_2", "RippeControl_2", "Performance" };
                    const char *const name = switches[random.bounded(4)];
                    QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
                    auto *button = top->findChild<Sensor *>()->findChild<QAbstractButton *>(name);
                    if (!button || !button->isVisible() || !button->isEnabled())
                        continue;
                    log += QByteArray(" switch ") + name;
                    QTest::mouseClick(button, Qt::LeftButton);
                    settle();
                    for (int offset : { 4, 7, 9, 10, 12, 13 })
                        absorb(expected, offset, 1);
                } else if (what == 16) {
                    // The sensor mode or the performance time.
                    settle();
                    const bool mode = random.bounded(2) == 0;
                    QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
                    auto *list = top->findChild<Sensor *>()->findChild<QComboBox *>(
                        mode ? "ModelChoose" : "PerformanceOpen");
                    if (!list || !list->isVisible() || !list->isEnabled() || list->count() == 0)
                        continue;
                    const int item = random.bounded(list->count());
                    log += QByteArray(mode ? " mode " : " performance time ") + QByteArray::number(item);
                    QVERIFY(chooseComboItem(list, item));
                    settle();
                    absorb(expected,
                        mode ? offsetof(FlashDataMap, sensorMode) : offsetof(FlashDataMap, performanceTime),
                        1);
                } else if (what == 17) {
                    // The mouse changes its DPI indicator or its light colour by itself,
                    // and reports that part.
                    settle();
                    expected = stored();
                    QByteArray flags(7, '\0');
                    if (random.bounded(2) == 0) {
                        expected.dpiLedMode = uint8_t(random.bounded(1, 3));
                        expected.dpiLedOn = uint8_t(random.bounded(2));
                        log += " own indicator " + QByteArray::number(expected.dpiLedMode) + "/"
                            + QByteArray::number(expected.dpiLedOn);
                        flags[3] = 1;
                    } else {
                        expected.lightR = uint8_t(random.bounded(256));
                        expected.lightG = uint8_t(random.bounded(256));
                        expected.lightB = uint8_t(random.bounded(256));
                        log += " own light colour";
                        flags[5] = 1;
                    }
                    QVERIFY(SimulationControl::setStoredImage(Receiver, expected));
                    SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
                } else if (what == 5) {
                    log += " fresh read";
                    SettingsImage::requestFullRead();
                } else {
                    visitEveryPage();
                }
            }
            visitEveryPage();
            holdsTheMouse(expected);
            if (QTest::currentTestFailed())
                return;
            showsAFreshRead();
            if (QTest::currentTestFailed())
                return;
            // Nothing landed on a profile the mouse does not run.
            for (int p = 0; p < 4; ++p) {
                FlashDataMap held;
                QVERIFY(SimulationControl::storedProfileImage(Receiver, p, &held));
                const QString difference = firstDifference(held, p == active ? expected : profiles[p]);
                QVERIFY2(difference.isEmpty(),
                    qPrintable(log + QStringLiteral(": profile %1 holds ").arg(p) + difference));
            }
            qInfo("%s", log.constData());
        }
    }

    // The stage count chosen on a mouse holding an odd count or current stage: the window
    // shows afterwards what a fresh read of the mouse shows.
    void stageCountOverOddStages_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("chosen"); // item of the count list
        QTest::newRow("count 0, current 1, three chosen") << 0 << 1 << 2;
        QTest::newRow("count 0, current 5, eight chosen") << 0 << 5 << 7;
        QTest::newRow("count 9, current 8, four chosen") << 9 << 8 << 3;
        QTest::newRow("count 255, current 200, two chosen") << 255 << 200 << 1;
        QTest::newRow("count 4, current 6, six chosen") << 4 << 6 << 5;
        QTest::newRow("count 4, current 6, eight chosen") << 4 << 6 << 7;
    }
    void stageCountOverOddStages()
    {
        const ShortTimers shortTimers;
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(int, chosen);
        log = QTest::currentDataTag();
        FlashDataMap image = stored();
        image.dpiStageCount = uint8_t(count);
        image.dpiStageCurrent = uint8_t(current);
        QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        settle();
        QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
        auto *list = top->findChild<Sensor *>()->findChild<QComboBox *>("ChooseEvent");
        QVERIFY(chooseComboItem(list, chosen));
        settle();
        // The count, and for a count below the stage shown, that stage moved to the last
        // place and made current; nothing else.
        FlashDataMap expected = image;
        expected.dpiStageCount = uint8_t(chosen + 1);
        const int shownStage = qBound(0, current, qBound(1, count, 8) - 1);
        if (chosen < shownStage) {
            expected.dpiStageCurrent = uint8_t(chosen);
            std::swap(expected.dpiStage[chosen], expected.dpiStage[shownStage]);
        }
        holdsTheMouse(expected);
        if (QTest::currentTestFailed())
            return;
        showsAFreshRead();
    }

    // The mouse changes its DPI indicator or its light by itself and reports the part,
    // whose other bytes hold odd values it held all along: the window takes the change,
    // as a fresh read would.
    void partReportOverOddBytes_data()
    {
        QTest::addColumn<int>("flag"); // the status flag the mouse raises
        QTest::addColumn<int>("oddOffset");
        QTest::addColumn<int>("oddValue");
        QTest::addColumn<int>("changedOffset");
        QTest::addColumn<int>("changedValue");
        QTest::newRow("indicator mode, brightness 255") << 3 << 85 << 255 << 84 << 2;
        QTest::newRow("indicator on, speed 255") << 3 << 86 << 255 << 87 << 0;
        QTest::newRow("light mode, speed 255") << 5 << 92 << 255 << 88 << 2;
        QTest::newRow("light colour, mode 200") << 5 << 88 << 200 << 89 << 0x40;
    }
    void partReportOverOddBytes()
    {
        const ShortTimers shortTimers;
        QFETCH(int, flag);
        QFETCH(int, oddOffset);
        QFETCH(int, oddValue);
        QFETCH(int, changedOffset);
        QFETCH(int, changedValue);
        log = QTest::currentDataTag();
        FlashDataMap expected = stored();
        expected.bytes()[oddOffset] = uint8_t(oddValue);
        QVERIFY(SimulationControl::setStoredImage(Receiver, expected));
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        settle();
        visitEveryPage();
        expected.bytes()[changedOffset] = uint8_t(changedValue);
        QVERIFY(SimulationControl::setStoredImage(Receiver, expected));
        QByteArray flags(7, '\0');
        flags[flag] = 1;
        SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
        visitEveryPage();
        holdsTheMouse(expected);
        if (!QTest::currentTestFailed())
            showsAFreshRead();
    }

    // A cabled mouse reports its light or its DPI indicator: the page shows no panel of a
    // receiver, as after a full read.
    void partReportOnTheCable_data()
    {
        QTest::addColumn<int>("flag");
        QTest::newRow("light") << 5;
        QTest::newRow("DPI indicator") << 3;
    }
    void partReportOnTheCable()
    {
        const ShortTimers shortTimers;
        QFETCH(int, flag);
        log = QTest::currentDataTag();
        QVERIFY(SimulationControl::unplug(Receiver));
        QVERIFY(SimulationControl::plug(Wired));
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        settle();
        QTest::mouseClick(top->findChild<QAbstractButton *>("LightsButton"), Qt::LeftButton);
        QWidget *receiverPanel = top->findChild<QWidget *>("FrameOneLed");
        QVERIFY(!receiverPanel->isVisible());
        FlashDataMap expected = stored();
        if (flag == 5)
            expected.lightR = uint8_t(expected.lightR ^ 0x55);
        else
            expected.dpiLedMode = uint8_t(expected.dpiLedMode == 1 ? 2 : 1);
        QVERIFY(SimulationControl::setStoredImage(Receiver, expected));
        QByteArray flags(7, '\0');
        flags[flag] = 1;
        SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
        settle();
        QVERIFY2(!receiverPanel->isVisible(), "a cabled mouse shows the receiver's status LED");
        showsAFreshRead();
    }

    // A macro deleted on the macro page whose record on the mouse is odd: its keys let it
    // go, and a fresh read does not bring it back.
    void deletingAnOddMacro_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("name");
        QByteArray steps;
        for (int i = 0; i < 70; ++i)
            steps += bytes({ i % 2, 1, 4 + i % 20, 0, 10, 0, 0, 0 });
        QTest::newRow("250 steps") << bytes({ 3, 'o', 'd', 'd' }) + QByteArray(27, '\0') + bytes({ 250 })
                + steps << "odd";
        QTest::newRow("name 200 bytes")
            << bytes({ 200, 'a', 'b' }) + QByteArray(28, 'c') + bytes({ 1, 0, 1, 4, 0 })
            << "abcccccccccccccccccccccccccccc";
        QTest::newRow("zero steps") << bytes({ 4, 'z', 'e', 'r', 'o' }) + QByteArray(26, '\0') + bytes({ 0 })
                                    << "zero";
        QTest::newRow("steps of type 9") << bytes({ 3, 't', 'y', 'p' }) + QByteArray(27, '\0')
                + bytes({ 2, 7, 9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 4, 0, 0, 0, 0, 0 })
                                         << "typ";
    }
    void deletingAnOddMacro()
    {
        const ShortTimers shortTimers;
        QFETCH(QByteArray, record);
        QFETCH(QString, name);
        log = QTest::currentDataTag();
        FlashDataMap image = stored();
        // Two keys play it, each from its own record.
        for (int key : { 1, 3 }) {
            putBytes(image, keyFunctionAt(key), bytes({ 6, key, 1 }));
            putBytes(image, macroAt(key), record);
        }
        QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        settle();
        QTest::mouseClick(top->findChild<QAbstractButton *>("MacroButton"), Qt::LeftButton);
        auto *macros = top->findChild<QListWidget *>("listWidgetHong");
        const auto listed = [&] {
            for (int i = 0; i < macros->count(); ++i)
                if (macros->item(i)->text() == name)
                    return macros->item(i);
            return static_cast<QListWidgetItem *>(nullptr);
        };
        QListWidgetItem *item = listed();
        QVERIFY2(item, qPrintable(log + ": the macro read from the mouse is not listed"));
        macros->scrollToItem(item);
        QTest::mouseClick(macros->viewport(), Qt::LeftButton, {}, macros->visualItemRect(item).center());
        butler->setAnswer("DeleteConfirm", [](QWidget *w) {
            QTest::mouseClick(w->findChild<QAbstractButton *>("NewHong"), Qt::LeftButton);
        });
        QTest::mouseClick(top->findChild<QAbstractButton *>("DeleteHong"), Qt::LeftButton);
        settle();
        QVERIFY2(!listed(), qPrintable(log + ": the macro is still listed"));
        const auto held = [&] {
            const FlashDataMap now = stored();
            QList<int> keys;
            for (int key = 0; key < FlashDataMap::KeyCount; ++key)
                if (now.keyFunction[key].kind == uint8_t(KeyFunctionKind::PlayMacro))
                    keys << key;
            return keys;
        };
        QCOMPARE(held(), QList<int>());
        SettingsImage::requestFullRead();
        QTest::qWait(20);
        settle();
        visitEveryPage();
        QVERIFY2(!listed(), qPrintable(log + ": a fresh read brought the macro back"));
        QCOMPARE(held(), QList<int>());
    }

    // Odd reports arriving while the mouse's firmware is flashed from the settings page
    // (on its cable beside the receiver): the run ends as it would without them, and
    // the mouse keeps its settings, which the window shows.
    void oddReportsDuringAnUpgrade_data()
    {
        QTest::addColumn<int>("failsAt");
        QTest::newRow("flashed") << -1;
        QTest::newRow("flash fails") << 40;
    }
    void oddReportsDuringAnUpgrade()
    {
        // The run's steps wait on the window's timers: at full length they took seven
        // seconds a row, with nothing to do but take reports.
        const ShortTimers shortTimers;
        QFETCH(int, failsAt);
        MixRun mix("ODDANSWERS_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        FlashDataMap expected = stored();
        putBytes(expected, 8, bytes({ 7 }));
        putBytes(expected, 1, bytes({ 0, 9 }));
        QVERIFY(SimulationControl::setStoredImage(Receiver, expected));
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(SimulationControl::plug(Wired));
        WAIT_VERIFY2_WITH_TIMEOUT(
            currentDevice.wired && mainPageActive == 1, "the window never took the cabled mouse", 10000);
        settle();
        writeFirmwareFile(bin->path(), "m.bin",
            makeFirmwareImage(
                210, 23, 4, ConfigIni::Instance()->ReadValue("Drive1", "MM").toLatin1(), 0x0106));
        SimulationControl::setTimings(0, 20);
        SimulationControl::setUpgradeFailsAt(failsAt);
        QString result;
        int shown = 0;
        butler->setAnswer("UpDateRepair", [&](QWidget *w) {
            // A version report taken after the failed run's OK (one of the odd reports,
            // late on a busy machine) finds the mouse still on its old version and offers
            // the update again, as every version report does: the user declines that
            // offer, and no second run starts with nobody watching it.
            if (++shown > 1) {
                QVERIFY2(failsAt >= 0, qPrintable(log + ": the update offered again after it succeeded"));
                auto *cancel = w->findChild<QAbstractButton *>("NewHong");
                QVERIFY2(cancel->isVisible(), qPrintable(log + ": the dialog shown again is no offer"));
                QTest::mouseClick(cancel, Qt::LeftButton);
                return;
            }
            auto *start = w->findChild<QAbstractButton *>("NewHong_2");
            start->click();
            QElapsedTimer running;
            running.start();
            while (!(start->isVisible() && !settingsUpgradeRunning && upgradeIdle)
                && running.elapsed() < 20000) {
                const int report = random.bounded(OddReportCount);
                log += QByteArray(" ") + OddReports[report].name;
                injectReport(report);
                // As many reports in each step of the run as at full length.
                QTest::qWait(ShortTimers::ms(random.bounded(5, 40)));
            }
            result = w->findChild<QLabel *>("ToolText_2")->text();
            start->click();
        });
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        auto *update = top->findChild<QWidget *>("FrameSetting")->findChild<QAbstractButton *>("Receive_2");
        WAIT_VERIFY2(update->isVisible(), log.constData());
        QTest::mouseClick(update, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(!result.isEmpty(), log + ": the run never ended", 30000);
        settle([] { return bool(upgradeIdle); });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(FirmwareImage::VersionText(UsbFinderC_GetVersion(Wired.constData())),
            QString::fromLatin1(failsAt < 0 ? "v1.06" : "v1.05"));
        visitEveryPage();
        holdsTheMouse(expected);
    }

private:
    // The sleep list's item of a code; the first for a code it does not offer.
    static int sleepItemOf(int code)
    {
        for (int i = 0; i < 8; ++i)
            if (SleepCodes[i] == code)
                return i;
        return 0;
    }
};

QTEST_MAIN(TestOddAnswers)
#include "tst_oddanswers.moc"
