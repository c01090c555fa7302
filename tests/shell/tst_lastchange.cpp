// The user's last change before leaving: a change on a random page (debounce, report
// rate, a DPI stage by its slider, let go or still held, the DPI indicator's mode and
// brightness, a key's function, a profile chosen in the window, the language), then, within 0..300 ms,
// a random way out of it (back to the list and the same tile again, another tile and
// back, minimised to the tray and restored, the mouse's own profile button, the receiver
// pulled, a choice tried after it, and put back, the mouse asleep) or none; an opening of
// the mouse asleep shows the model's cache.
// Once settled, every profile of both mice holds what was set, the pages show what the
// opened mouse holds, and at the end the flash files hold the same.
// A failed run is replayed with LASTCHANGE_SEED set to the seed it printed.

#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFile.h"
#include "core/macro/MacroFolder.h"
#include "core/settings/MacroIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SettingsDumpCodec.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/lighting/SensorEffect.h"
#include "widgets/macro/Macro.h"
#include "widgets/platform/SystemTray.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "ComboChoice.h"
#include "ImageFixtures.h"
#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "Settle.h"
#include "SliderMouse.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <iterator>

namespace
{
const QByteArray Mice[2] = { "mouse1", "mouse4" };
const QByteArray Receivers[2] = { "sim:receiver4:0", "sim:receiver8:4" };
const int Profiles = 4;
const char *const StageNames[8] = { "BlueButton", "BrightRedButton", "RedButton", "YellowButton",
    "GreenButton", "PurpleButton", "LightBlueButton", "LightYellowButton" };
const char *const RateButtons[] = { "Button125HZ", "Button250HZ", "Button500HZ", "Button1000HZ" };
const int RateCodes[] = { 0x08, 0x04, 0x02, 0x01 };
// Entries of the key panel's first page: each assigns a mouse button.
const char *const KeyEntries[] = { "LeftKey_3", "RightKey_3", "MidKey", "BackKey_2", "ForWardKey" };

FlashDataMap storedProfile(const QByteArray &mouse, int profile)
{
    FlashDataMap image;
    std::memset(&image, 0, sizeof image);
    SimulationControl::storedProfileImage(mouse, profile, &image);
    return image;
}

} // namespace

class TestLastChange : public WindowTest
{
    Q_OBJECT

public:
    // The waits between a change and the way out are the point: a real clock.
    TestLastChange()
        : WindowTest(false)
    {
    }

private:
    QByteArray log;
    // What each profile of each mouse was set to, and the profile each mouse is on.
    FlashDataMap expected[2][Profiles];
    FlashDataMap atStart[2][Profiles];
    int profile[2] = { 0, 0 };
    int opened = 0;
    int language = 0;
    // The way out ran within the change.
    bool leftAlready = false;
    // A DPI slider drag not let go, and its stage.
    QSlider *heldSlider = nullptr;
    int heldStage = 0;

    // A drag of the DPI slider let go: the stage and the value box show the DPI the
    // stage holds now, which a later read of the mouse must still find.
    void takeDraggedDpi(FlashDataMap *want, int stage)
    {
        auto *sensor = top->findChild<Sensor *>();
        QCOMPARE(sensor->findChild<QAbstractButton *>(StageNames[stage])->text(),
            sensor->findChild<QAbstractSpinBox *>("spinBoxA")->text());
        want->dpiStage[stage] = storedProfile(Mice[opened], profile[opened]).dpiStage[stage];
    }

    // The held drag let go on the page that still shows its stage.
    void releaseOnThePage(QSlider *held)
    {
        QTest::mouseRelease(held, Qt::LeftButton);
        FlashDataMap &want = expected[opened][profile[opened]];
        takeDraggedDpi(&want, heldStage);
    }

    template <typename T> T *child(const char *name) { return top->findChild<T *>(QLatin1String(name)); }
    void click(const char *name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }

    void open(int mouse)
    {
        butler->clear();
        butler->answerWaitNoticeOnceTheReadIsIn();
        butler->setAnswer("MouseOffLine",
            [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
        QCoreApplication::processEvents();
        QAbstractButton *tile = tileOf(Receivers[mouse]);
        QVERIFY2(tile, log + ": no tile to open");
        QTest::mouseClick(tile, Qt::LeftButton);
        opened = mouse;
        settle();
    }

    void back()
    {
        WAIT_VERIFY2(!QApplication::activeModalWidget(), log.constData());
        backToTheList(top, 2);
    }

    // The one settle, on the opened mouse's profile, the window open on it with its profile
    // list enabled again.
    SettleRule settleRule()
    {
        SettleRule rule;
        rule.held = [this] { return storedProfile(Mice[opened], profile[opened]); };
        rule.also = [this] { return mainPageActive == 1 && child<QComboBox>("ProjectChoose")->isEnabled(); };
        rule.limitMs = 20000;
        return rule;
    }
    void settle() { ::settle(settleRule(), log + ": the opened mouse"); }

    // What was set is what the mice hold, and what the window shows is what a fresh read
    // of the opened mouse shows.
    void check()
    {
        settle();
        if (QTest::currentTestFailed())
            return;
        for (int m = 0; m < 2; ++m)
            for (int p = 0; p < Profiles; ++p) {
                const QString difference = firstDifference(storedProfile(Mice[m], p), expected[m][p]);
                QVERIFY2(difference.isEmpty(),
                    qPrintable(QStringLiteral("%1: %2 profile %3: %4")
                                   .arg(QString::fromUtf8(log), QString::fromLatin1(Mice[m]))
                                   .arg(p)
                                   .arg(difference)));
            }
        QCOMPARE(child<QComboBox>("ProjectChoose")->currentIndex(), profile[opened]);
        QCOMPARE(MacroIni::Instance()->ReadValue("Language", "Language").toInt(), language);
        // A fresh read of the mouse changes nothing shown.
        checkShowsTheMouse(
            settleRule(), [this] { return shownOfTheMouse(); }, log);
    }

    // One change through the widgets; the profile it was meant for takes it at once.
    void change(QRandomGenerator &random)
    {
        const int p = profile[opened];
        const FlashDataMap was = storedProfile(Mice[opened], p);
        FlashDataMap want = was;
        switch (random.bounded(9)) {
        case 0: {
            click("ButtonMain");
            auto *list = top->findChild<Buttoninterface *>()->findChild<QComboBox *>("Debunce");
            const int ms = random.bounded(16);
            log += " debounce " + QByteArray::number(ms);
            if (list->currentIndex() != ms && !chooseComboItem(list, ms))
                return;
            want.debounceMs = uint8_t(ms);
            break;
        }
        case 1: {
            click("SensorButton");
            const int rate = random.bounded(4);
            log += " rate " + QByteArray::number(RateCodes[rate]);
            QTest::mouseClick(
                top->findChild<Sensor *>()->findChild<QAbstractButton *>(RateButtons[rate]), Qt::LeftButton);
            want.reportRate = uint8_t(RateCodes[rate]);
            break;
        }
        case 2: {
            click("SensorButton");
            const int stage = random.bounded(qBound(1, int(was.dpiStageCount), 8));
            auto *slider = top->findChild<Sensor *>()->findChild<QSlider *>("horizontalSliderC");
            QTest::mouseClick(
                top->findChild<Sensor *>()->findChild<QAbstractButton *>(StageNames[stage]), Qt::LeftButton);
            const bool release = random.bounded(2) == 0;
            const QPoint to(random.bounded(slider->width()), slider->height() / 2);
            log += " stage " + QByteArray::number(stage) + " dragged to x " + QByteArray::number(to.x())
                + (release ? "" : ", held");
            QTest::mousePress(slider, Qt::LeftButton, {}, handleCentre(slider));
            moveHeld(slider, to);
            want.dpiStageCurrent = uint8_t(stage);
            // The slider does not track: its release writes the DPI the drag reached.
            if (release) {
                QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
                takeDraggedDpi(&want, stage);
            } else {
                // Its press jumped to the point pressed, which it wrote.
                want.dpiStage[stage] = storedProfile(Mice[opened], p).dpiStage[stage];
                heldSlider = slider;
                heldStage = stage;
            }
            break;
        }
        case 3: {
            click("LightsButton");
            auto *mode = top->findChild<SensorEffect *>()->findChild<QComboBox *>("Model");
            const int index = random.bounded(mode->count());
            log += " indicator mode " + QByteArray::number(index);
            if (mode->currentIndex() != index && !chooseComboItem(mode, index))
                return;
            // The first entry turns the indicator off and keeps the mode it had.
            want.dpiLedOn = index != 0;
            if (index != 0)
                want.dpiLedMode = uint8_t(index);
            break;
        }
        case 8:
            saveJump(random, &want);
            if (QTest::currentTestFailed())
                return;
            break;
        case 7: {
            click("LightsButton");
            auto *effect = top->findChild<SensorEffect *>();
            auto *slider = effect->findChild<QSlider *>("LightH");
            if (!slider->isVisible() || !slider->isEnabled()) {
                log += " brightness, not shown";
                return;
            }
            const QPoint to(random.bounded(slider->width()), slider->height() / 2);
            log += " brightness dragged to x " + QByteArray::number(to.x());
            QTest::mousePress(slider, Qt::LeftButton, {}, handleCentre(slider));
            moveHeld(slider, to);
            QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
            want.dpiLedBrightness = storedProfile(Mice[opened], p).dpiLedBrightness;
            QCOMPARE(SensorEffect::BrightnessLevel(want.dpiLedBrightness),
                effect->findChild<QSpinBox *>("LightSpinBox")->value());
            break;
        }
        case 4: {
            click("ButtonMain");
            const char *entry = KeyEntries[random.bounded(int(std::size(KeyEntries)))];
            log += QByteArray(" key 2 ") + entry;
            click("BackKey");
            click(entry);
            want.keyFunction[2] = storedProfile(Mice[opened], p).keyFunction[2];
            QCOMPARE(int(want.keyFunction[2].kind), 1);
            break;
        }
        case 5: {
            click("ButtonMain");
            const int to = (p + 1 + random.bounded(Profiles - 1)) % Profiles;
            log += " profile " + QByteArray::number(to);
            if (!chooseComboItem(child<QComboBox>("ProjectChoose"), to))
                return;
            profile[opened] = to;
            break;
        }
        case 6: {
            click("FormSetting");
            language = (language + 1 + random.bounded(2)) % 3;
            log += " language " + QByteArray::number(language);
            if (!chooseComboItem(top->findChild<FormSetting *>()->findChild<QComboBox *>("comboBox"), language))
                return;
            break;
        }
        }
        const QString difference = firstDifference(storedProfile(Mice[opened], p), want);
        QVERIFY2(difference.isEmpty(), qPrintable(log + ": not taken: " + difference));
        expected[opened][p] = want;
    }

    // The macro Jump on key 2 of the profile shown, through the key page's macro list.
    void bindJumpToKey2()
    {
        click("ButtonMain");
        auto *page = top->findChild<Buttoninterface *>();
        QLayout *list = page->findChild<QScrollArea *>(QStringLiteral("scrollArea_7"))->widget()->layout();
        QAbstractButton *entry = nullptr;
        for (int i = 0; i < list->count() && !entry; ++i) {
            auto *b = qobject_cast<QAbstractButton *>(list->itemAt(i)->widget());
            if (b && b->text() == QLatin1String("Jump"))
                entry = b;
        }
        QVERIFY2(entry, log + ": Jump is not in the key page's macro list");
        click("BackKey");
        entry->setChecked(false);
        entry->click();
    }

    // Jump on key 2, a step added and its repeat count set, and saved. The way out runs
    // during the save's wait for the keys, or after it.
    void saveJump(QRandomGenerator &random, FlashDataMap *want)
    {
        const int p = profile[opened];
        if (storedProfile(Mice[opened], p).keyFunction[2].kind != 6) {
            bindJumpToKey2();
            if (QTest::currentTestFailed())
                return;
        }
        const FlashDataMap bound = storedProfile(Mice[opened], p);
        QVERIFY2(bound.keyFunction[2].kind == 6, log + ": Jump is not on key 2");
        want->keyFunction[2] = bound.keyFunction[2];
        want->macro[2] = bound.macro[2];
        click("MacroButton");
        Macro *page = top->findChild<Macro *>();
        const QList<QListWidgetItem *> items = page->listWidgetHong->findItems("Jump", Qt::MatchExactly);
        QVERIFY2(!items.isEmpty(), log + ": Jump is not listed");
        QListWidget *list = page->listWidgetHong;
        list->scrollToItem(items.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        if (!chooseComboItem(page->findChild<QComboBox *>("ChooseEvent"), 5))
            return;
        const int repeat = random.bounded(1, 6);
        page->NumberEdit->setValue(repeat);
        // Back to the list (the same mouse again, or the other and back), minimised, the
        // mouse's profile button, or no way out.
        const int way = random.bounded(2) == 0 ? random.bounded(5) : -1;
        log += " Jump saved, repeat " + QByteArray::number(repeat) + (way >= 0 ? ", in its wait" : "");
        if (way >= 0)
            QTimer::singleShot(random.bounded(301), page, [this, way, &random] { leave(random, way); });
        QTest::mouseClick(page->findChild<QAbstractButton *>("Save"), Qt::LeftButton);
        leftAlready = way >= 0;
        const std::optional<MacroFile::Contents> file = MacroFile::load("Jump", MacroFolder::path());
        QVERIFY2(file && file->repeatMode, log + ": Jump's file is not saved");
        // Meant for the profile shown as it was saved: the mouse's profile button in the
        // wait keeps the save to do, for that profile.
        if (way == 3)
            return;
        want->keyFunction[2] = { 6, 2, uint8_t(*file->repeatMode) };
        want->macro[2] = MacroFile::recordFromSteps("Jump", file->steps);
    }

    void leave(QRandomGenerator &random)
    {
        if (leftAlready) {
            leftAlready = false;
            return;
        }
        leave(random, random.bounded(7));
    }

    void leave(QRandomGenerator &random, int way)
    {
        if (way != 4)
            QTest::qWait(random.bounded(301));
        // A drag still held ends with the way out; it is let go only after, as its button
        // comes up wherever the pointer is.
        QSlider *held = heldSlider;
        heldSlider = nullptr;
        switch (way) {
        case 0:
            log += ", back and again";
            back();
            if (held)
                QTest::mouseRelease(held, Qt::LeftButton);
            open(opened);
            break;
        case 1:
            log += ", the other mouse and back";
            back();
            if (held)
                QTest::mouseRelease(held, Qt::LeftButton);
            open(1 - opened);
            if (QTest::currentTestFailed())
                return;
            back();
            open(1 - opened);
            break;
        case 2:
            log += ", minimised";
            click("MinButton");
            QVERIFY2(!top->isVisible(), log.constData());
            QTest::qWait(random.bounded(301));
            emit top->tray()->activated(QSystemTrayIcon::Trigger);
            QVERIFY2(top->isVisible(), log.constData());
            if (held)
                releaseOnThePage(held);
            break;
        case 3: {
            const int to = (profile[opened] + 1 + random.bounded(Profiles - 1)) % Profiles;
            log += ", the mouse's profile button to " + QByteArray::number(to);
            profile[opened] = to;
            QVERIFY(UsbServer_SetCurrentConfig(uint8_t(to)));
            if (held) {
                WAIT_VERIFY2_WITH_TIMEOUT(
                    SimulationControl::eventsDelivered(), log.constData(), 5000);
                QTest::mouseRelease(held, Qt::LeftButton);
            }
            break;
        }
        case 5: {
            // Nothing reaches the mouse after its receiver is pulled: a choice made before
            // the window has noticed goes back, and nothing claims it was taken.
            // Opened again asleep, it shows the model's cache.
            const bool asleepAfter = random.bounded(2) == 0;
            log += asleepAfter ? ", receiver pulled, opened again asleep" : ", receiver pulled";
            if (asleepAfter)
                untilRead();
            QVERIFY(SimulationControl::unplug(Receivers[opened]));
            if (held)
                QTest::mouseRelease(held, Qt::LeftButton);
            if (mainPageActive == 1 && random.bounded(2) == 0) {
                click("ButtonMain");
                auto *list = top->findChild<Buttoninterface *>()->findChild<QComboBox *>("Debunce");
                const int shown = list->currentIndex();
                // By the keyboard: the window may go back to the list any moment, which
                // closes an open list.
                const Qt::Key step = shown == 15 ? Qt::Key_Up : Qt::Key_Down;
                log += ", then debounce " + QByteArray::number(step == Qt::Key_Up ? shown - 1 : shown + 1);
                QTest::keyClick(list, step);
                QCOMPARE(list->currentIndex(), shown);
            }
            WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 0, log + ": still on the receiver pulled", 10000);
            QVERIFY(SimulationControl::plug(Receivers[opened]));
            WAIT_VERIFY2_WITH_TIMEOUT(tileOf(Receivers[opened]) && tileButtons.size() == 2,
                log + ": the receiver is not listed again", 10000);
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), log.constData(), 5000);
            if (asleepAfter)
                openAsleepAndCompare();
            else
                open(opened);
            break;
        }
        case 6:
            if (held)
                releaseOnThePage(held);
            asleep(random);
            break;
        default:
            log += ", stays";
            if (held)
                releaseOnThePage(held);
            break;
        }
    }

    // What the pages show of the mouse: the key rows' texts, not which one is selected
    // (a read whose key functions differ from the page's own copy closes the panel).
    QMap<QString, QString> shownOfTheMouse()
    {
        QMap<QString, QString> values = pagesShown(top);
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.key().contains(QLatin1String("/scrollArea_11/")))
                it.value() = it.value().mid(2);
        return values;
    }

    // What the pages show, but for what they show of a mouse only once it answers.
    QMap<QString, QString> shownOfTheSettings()
    {
        QMap<QString, QString> values = shownOfTheMouse();
        for (auto it = values.begin(); it != values.end();)
            it = it.key().contains(QLatin1String("ProjectChoose")) ? values.erase(it) : std::next(it);
        return values;
    }

    // The mouse falls asleep after the change: the language switched, or the window back
    // at the list and the mouse opened again asleep (the other mouse asleep too, or its
    // tile would ask to pair this one again), from the device cache. What the pages show
    // of it then is what it shows once it wakes and is read.
    // Waits until the window has read what it asked for: after a profile switch whose read
    // never came, the window can only show, and keep, what it read before.
    void untilRead()
    {
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered() && workerThread->isFinished()
                && !SettingsImage::awaitsAnswers() && !rereadWhenOnline && !rereadDeferred
                && !SettingsImage::holdsOtherProfile(),
            log + ": the mouse was never read", 15000);
    }

    void asleep(QRandomGenerator &random)
    {
        const bool reopen = random.bounded(2) == 0;
        log += reopen ? ", asleep, back and again" : ", asleep, language";
        untilRead();
        QVERIFY(SimulationControl::setOnline(Mice[opened], false));
        if (reopen) {
            back();
            openAsleepAndCompare();
            return;
        }
        click("FormSetting");
        language = (language + 1 + random.bounded(2)) % 3;
        log += " " + QByteArray::number(language);
        if (!chooseComboItem(top->findChild<FormSetting *>()->findChild<QComboBox *>("comboBox"), language))
            return;
        compareOnceAwake();
    }

    // At the list, the opened mouse asleep: it is opened again, from the model's cache (the
    // other mouse asleep too, or its tile would ask to pair this one again).
    void openAsleepAndCompare()
    {
        QVERIFY(SimulationControl::setOnline(Mice[opened], false));
        QVERIFY(SimulationControl::setOnline(Mice[1 - opened], false));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), log.constData(), 5000);
        QCoreApplication::processEvents();
        butler->clear();
        butler->setAnswer("MouseOffLine",
            [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
        QAbstractButton *tile = tileOf(Receivers[opened]);
        QVERIFY2(tile, log + ": no tile to open");
        QTest::mouseClick(tile, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 1 && workerThread->isFinished()
                && SimulationControl::eventsDelivered() && !QApplication::activeModalWidget(),
            log + ": the window did not open", 20000);
        compareOnceAwake();
    }

    // What the pages show of the mouse asleep is what they show once it wakes and is read.
    void compareOnceAwake()
    {
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle() && workerThread->isFinished(),
            log.constData(), 5000);
        QCoreApplication::processEvents();
        const QMap<QString, QString> whileAsleep = shownOfTheSettings();
        QVERIFY(SimulationControl::setOnline(Mice[1 - opened], true));
        QVERIFY(SimulationControl::setOnline(Mice[opened], true));
        // Found again by the online poll, and read.
        WAIT_VERIFY2_WITH_TIMEOUT(
            !rereadWhenOnline && !rereadDeferred && !deviceOffline, log + ": never read again", 15000);
        settle();
        const QMap<QString, QString> awake = shownOfTheSettings();
        QVERIFY2(whileAsleep == awake,
            qPrintable(log + ": shown while asleep\n" + shownDifferences(whileAsleep, awake)));
    }

    // The flash files hold what the mice hold.
    void checkFlashFiles()
    {
        const QString folder = SimulationControl::flashFolder();
        for (int m = 0; m < 2; ++m) {
            QFile file(folder + QString::fromLatin1(Mice[m]) + QStringLiteral(".flash"));
            if (!file.exists()) {
                // Never written: the mouse holds what it held at the start.
                QCOMPARE(profile[m], 0);
                for (int p = 0; p < Profiles; ++p)
                    QVERIFY2(sameImage(expected[m][p], atStart[m][p]),
                        qPrintable(file.fileName() + " is missing"));
                continue;
            }
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            QDataStream in(&file);
            quint32 magic = 0;
            qint32 drive = 0, active = -1;
            quint16 version = 0;
            in >> magic >> drive >> active >> version;
            QCOMPARE(active, profile[m]);
            for (int p = 0; p < Profiles; ++p) {
                QByteArray dump;
                in >> dump;
                FlashDataMap image;
                QVERIFY(SettingsDumpCodec::decode(
                    reinterpret_cast<const uint8_t *>(dump.constData()), dump.size(), &image));
                const QString difference = firstDifference(image, expected[m][p]);
                QVERIFY2(difference.isEmpty(),
                    qPrintable(QStringLiteral("%1: the file of %2, profile %3: %4")
                                   .arg(QString::fromUtf8(log), QString::fromLatin1(Mice[m]))
                                   .arg(p)
                                   .arg(difference)));
            }
            QCOMPARE(in.status(), QDataStream::Ok);
        }
    }

private slots:
    // A change, the window gone back to the list, and the mouse opened again asleep: the
    // pages show the model's cache, which holds the change whichever way the window left.
    void cacheAfterTheWayOut_data()
    {
        QTest::addColumn<bool>("pulled");
        QTest::newRow("back arrow") << false;
        QTest::newRow("receiver pulled") << true;
    }
    void cacheAfterTheWayOut()
    {
        QFETCH(bool, pulled);
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        open(0);
        if (QTest::currentTestFailed())
            return;
        click("ButtonMain");
        auto *list = top->findChild<Buttoninterface *>()->findChild<QComboBox *>("Debunce");
        const int ms = list->currentIndex() == 12 ? 13 : 12;
        QVERIFY(chooseComboItem(list, ms));
        QCOMPARE(int(storedProfile(Mice[0], 0).debounceMs), ms);
        if (pulled) {
            QVERIFY(SimulationControl::unplug(Receivers[0]));
            WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 0, "still on the receiver pulled", 10000);
            WAIT_COMPARE_WITH_TIMEOUT(tileButtons.size(), 0, 10000);
            QVERIFY(SimulationControl::plug(Receivers[0]));
            WAIT_COMPARE_WITH_TIMEOUT(tileButtons.size(), 1, 10000);
        } else {
            backToTheList(top, 1);
        }
        QVERIFY(SimulationControl::setOnline(Mice[0], false));
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCoreApplication::processEvents();
        butler->clear();
        QTest::mouseClick(tileButtons.first(), Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 1 && workerThread->isFinished()
                && SimulationControl::eventsDelivered() && !QApplication::activeModalWidget(),
            "the window did not open", 20000);
        QCOMPARE(list->currentIndex(), ms);
        QCOMPARE(top->findChild<QLabel *>("DebunceValue")->text(), QStringLiteral("%1ms").arg(ms));
    }

    void lastChangeThenAWayOut()
    {
        MixRun mix("LASTCHANGE_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();
        SystemTray::pin(true);
        struct Unpin {
            ~Unpin() { SystemTray::unpin(); }
        } unpin;

        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        QDir(MacroFolder::path()).removeRecursively();
        QVERIFY(QDir().mkpath(MacroFolder::path()));
        {
            QFile jump(MacroFolder::filePath(QStringLiteral("Jump")));
            QVERIFY(jump.open(QIODevice::WriteOnly));
            jump.write("1\r\n0x01 4 0\r\n10ms\r\n0x01 4 1\r\n");
        }
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(SimulationControl::plug(Receivers[1]));
        WAIT_COMPARE_WITH_TIMEOUT(tileButtons.size(), 2, 10000);
        for (int m = 0; m < 2; ++m)
            for (int p = 0; p < Profiles; ++p)
                expected[m][p] = atStart[m][p] = storedProfile(Mice[m], p);
        open(0);
        if (QTest::currentTestFailed())
            return;

        for (mix.startRounds(25000); mix.nextRound();) {
            log = QStringLiteral("seed %1, round %2, %3:")
                      .arg(mix.seed())
                      .arg(mix.round())
                      .arg(QLatin1String(Mice[opened]))
                      .toUtf8();
            change(random);
            if (QTest::currentTestFailed())
                return;
            leave(random);
            qInfo("%s", log.constData());
            if (QTest::currentTestFailed())
                return;
            check();
        }
        if (QTest::currentTestFailed())
            return;
        checkFlashFiles();
    }
};

QTEST_MAIN(TestLastChange)
#include "tst_lastchange.moc"
