// The mouse changes its settings out of the window's sight (settings made elsewhere, its
// stage button, its profile button) and says so; until the window has read what it holds
// now, the window's view is older than the mouse. A choice the user makes then, on any
// page and through any kind of control, must not send that older view back over the
// mouse's change: it is refused, with the offline notice, as every refused write is; or,
// when it sets whole the one part the mouse changed to a value of the user's own (not one
// taken from that part as shown, as a stage count that moves the stage on show does), it
// lands. Afterwards the window shows what the mouse holds. The seeded mix meets lost and
// late reads, the mouse's own changes and the user's clicks at random, and checks after
// each click that no write changed more than the user chose; a failed run is replayed
// with STALEVIEW_SEED set to the seed it printed.

#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Clock.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/lighting/LampLight.h"
#include "widgets/sensor/Advanced.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/sensor/StageSwatch.h"
#include "widgets/shell/DialogMain.h"

#include "ComboChoice.h"
#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "Settle.h"
#include "ShortTimers.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPair>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
const QByteArray Receiver = "sim:receiver4:0";
const int Profiles = 4;
const char *const StageNames[8] = { "BlueButton", "BrightRedButton", "RedButton", "YellowButton",
    "GreenButton", "PurpleButton", "LightBlueButton", "LightYellowButton" };
const char *const RateButtons[4] = { "Button125HZ", "Button250HZ", "Button500HZ", "Button1000HZ" };
const int RateCodes[4] = { 0x08, 0x04, 0x02, 0x01 };
// Sleep times told apart, one for each profile.
const int SleepCodes[4] = { 1, 3, 6, 12 };

// The user's controls, one of each kind on each page that writes the mouse's settings.
enum class Control {
    SleepList,
    RateButton,
    StageButton,
    IndicatorList,
    Switch,
    AngleSlider,
    StageColour,
    KeyFunction,
    DebounceList,
    // A stage count below the stage on show, which moves that stage into the last place
    // the count keeps and makes it the current one.
    CountList,
    // The stage marker dropped past the stage count: the stage on show is sent again.
    MarkerPastCount
};
const int Controls = 11;
const char *const ControlNames[Controls] = { "sleep list", "rate button", "stage button", "indicator list",
    "switch", "angle slider", "stage colour dialog", "key function", "debounce list", "stage count list",
    "marker past the count" };
const char *const PageButtons[Controls] = { "Advanced", "SensorButton", "SensorButton", "LightsButton",
    "SensorButton", "Advanced", "SensorButton", "ButtonMain", "ButtonMain", "SensorButton", "SensorButton" };
const int MarkerX[8] = { 27, 118, 209, 300, 391, 483, 573, 664 };

// What the mouse does on its own; the window is told, and its read of it is late or lost.
enum class Change {
    // Settings made elsewhere: the read they ask for is lost, and asked again.
    Elsewhere,
    // Its stage button: the answer to the question about the stage is slow.
    StageButton,
    // Its rate: likewise.
    RateButton,
    // Its profile button: the new profile's read is slow.
    ProfileButton
};
const int Changes = 4;
const char *const ChangeNames[Changes] = { "settings elsewhere", "stage button", "rate", "profile button" };

using Bytes = QPair<std::size_t, std::size_t>;

// The bytes of the image a control's write may set.
QList<Bytes> controlBytes(Control control)
{
    switch (control) {
    case Control::SleepList:
        return { { offsetof(FlashDataMap, sleepTime), 1 } };
    case Control::RateButton:
        return { { offsetof(FlashDataMap, reportRate), 1 } };
    case Control::StageButton:
        return { { offsetof(FlashDataMap, dpiStageCurrent), 1 } };
    case Control::IndicatorList:
        return { { offsetof(FlashDataMap, dpiLedMode), 4 } };
    case Control::Switch:
        // Motion sync, straight lines or ripple control (the sleep time between them).
        return { { offsetof(FlashDataMap, motionSync), 4 } };
    case Control::AngleSlider:
        // The angle and the byte that marks it set.
        return { { offsetof(FlashDataMap, angleTune), 2 } };
    case Control::StageColour:
        return { { offsetof(FlashDataMap, dpiStage), sizeof(DpiStage) * FlashDataMap::StageCount } };
    case Control::KeyFunction:
        // The key's function, its events and its macro record.
        return { { offsetof(FlashDataMap, keyFunction),
            sizeof(FlashDataMap) - offsetof(FlashDataMap, keyFunction) } };
    case Control::DebounceList:
        return { { offsetof(FlashDataMap, debounceMs), 1 } };
    case Control::CountList:
        // The count, the current stage and the two stages that change places.
        return { { offsetof(FlashDataMap, dpiStageCount), 2 },
            { offsetof(FlashDataMap, dpiStage), sizeof(DpiStage) * FlashDataMap::StageCount } };
    case Control::MarkerPastCount:
        return { { offsetof(FlashDataMap, dpiStageCurrent), 1 } };
    }
    return {};
}

FlashDataMap storedProfile(int profile)
{
    FlashDataMap image;
    std::memset(&image, 0, sizeof image);
    SimulationControl::storedProfileImage(Receiver, profile, &image);
    return image;
}

FlashDataMap storedNow()
{
    FlashDataMap image;
    std::memset(&image, 0, sizeof image);
    SimulationControl::storedImage(Receiver, &image);
    return image;
}

QList<FlashDataMap> everyProfile()
{
    QList<FlashDataMap> images;
    for (int p = 0; p < Profiles; ++p)
        images << storedProfile(p);
    return images;
}

bool sameImage(const FlashDataMap &a, const FlashDataMap &b)
{
    return std::memcmp(a.bytes(), b.bytes(), sizeof(FlashDataMap)) == 0;
}

// The first byte where they differ outside `ranges`, or -1.
int differsOutside(const FlashDataMap &a, const FlashDataMap &b, const QList<Bytes> &ranges)
{
    for (std::size_t at = 0; at < sizeof(FlashDataMap); ++at) {
        const bool inside = std::any_of(ranges.cbegin(), ranges.cend(),
            [at](const Bytes &range) { return at >= range.first && at < range.first + range.second; });
        if (!inside && a.bytes()[at] != b.bytes()[at])
            return int(at);
    }
    return -1;
}
} // namespace

Q_DECLARE_METATYPE(Control)
Q_DECLARE_METATYPE(Change)

class TestStaleViewWrites : public WindowTest
{
    Q_OBJECT

    QByteArray log;
    int mouseProfile = 0;

    QWidget *page(Control control)
    {
        switch (control) {
        case Control::SleepList:
        case Control::AngleSlider:
            return top->findChild<Advanced *>();
        case Control::Switch:
        case Control::RateButton:
        case Control::StageButton:
        case Control::StageColour:
        case Control::CountList:
        case Control::MarkerPastCount:
            return top->findChild<Sensor *>();
        case Control::IndicatorList:
            return top->findChild<LampLight *>();
        case Control::KeyFunction:
        case Control::DebounceList:
            return top->findChild<Buttoninterface *>();
        }
        return nullptr;
    }

    template <typename T> T *child(Control control, const char *name)
    {
        T *found = page(control)->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning("no control %s", name);
        return found;
    }

    static QColorDialog *colourDialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QColorDialog *>(w))
                if (dialog->isVisible())
                    return dialog;
        return nullptr;
    }

    // The one settle, with what the mouse holds. The window runs on the manual clock: the
    // online poll asks again for what was lost once the settle has moved it past the
    // answer limit. Reads answer at once and fail no more from here on.
    SettleRule settleRule()
    {
        SettleRule rule;
        rule.held = storedNow;
        rule.movesClock = true;
        rule.limitMs = 40000;
        return rule;
    }
    void settle()
    {
        SimulationControl::setAnswerDelay(0);
        SimulationControl::failNextRead(false);
        ::settle(settleRule(), log);
    }

    // The window shows what the mouse holds: a fresh read of it changes nothing shown.
    void checkShown()
    {
        SimulationControl::setAnswerDelay(0);
        SimulationControl::failNextRead(false);
        checkShowsTheMouse(
            settleRule(), [this] { return pagesShown(top); }, log);
    }

    // The page shown, and a dialog the control answers later opened. For the stage count
    // and the marker, the mouse on the last of at least three stages, and read so.
    void prepare(Control control)
    {
        QTest::mouseClick(top->findChild<QAbstractButton *>(PageButtons[int(control)]), Qt::LeftButton);
        if (control == Control::CountList || control == Control::MarkerPastCount) {
            FlashDataMap held = storedNow();
            const int count = qBound(3, int(held.dpiStageCount), 7);
            if (held.dpiStageCount != count || held.dpiStageCurrent != count - 1) {
                held.dpiStageCount = uint8_t(count);
                held.dpiStageCurrent = uint8_t(count - 1);
                QVERIFY(SimulationControl::setStoredImage(Receiver, held));
                SettingsImage::requestFullRead();
                settle();
            }
            return;
        }
        if (control != Control::StageColour)
            return;
        QAbstractButton *selected = nullptr;
        for (QAbstractButton *swatch : page(control)->findChildren<QAbstractButton *>())
            if (dynamic_cast<StageSwatch *>(swatch) && swatch->isVisible() && swatch->isChecked())
                selected = swatch;
        QVERIFY2(selected, qPrintable(log + ": no stage selected"));
        QTest::mouseClick(selected, Qt::LeftButton);
        QVERIFY2(colourDialog(), qPrintable(log + ": no colour dialog"));
    }

    // A pick from `list` at once, by a key on the list closed: nothing of the window's
    // runs between the look at the window and the choice. The list opened and clicked
    // runs the window's events in between (ComboChoice), and a wait notice or a fill that
    // comes then closes it: a fixed case's choice must not hang on where the window's
    // online poll, a real-time timer, falls.
    static bool pickAtOnce(QComboBox *list, Qt::Key key)
    {
        QSignalSpy chosen(list, SIGNAL(activated(int)));
        QTest::keyClick(list, key);
        return !chosen.isEmpty();
    }

    // The user's choice, something other than the control shows; false when the control
    // offers none now (a dialog closed meanwhile). `atOnce`: a list's pick with no event
    // of the window's let through before it (pickAtOnce).
    bool choose(Control control, QRandomGenerator &random, bool atOnce)
    {
        switch (control) {
        case Control::SleepList:
        case Control::IndicatorList:
        case Control::DebounceList: {
            const char *name = control == Control::SleepList ? "StopClose"
                : control == Control::IndicatorList          ? "Model"
                                                             : "Debunce";
            auto *list = child<QComboBox>(control, name);
            if (!list || list->count() < 2)
                return false;
            if (atOnce)
                return pickAtOnce(list, list->currentIndex() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up);
            const int index = (list->currentIndex() + 1 + random.bounded(list->count() - 1)) % list->count();
            // A fill that came while the list was open closed it: the click chose nothing.
            QSignalSpy chosen(list, SIGNAL(activated(int)));
            return chooseComboItem(list, index) && !chosen.isEmpty();
        }
        case Control::RateButton:
        case Control::StageButton: {
            QList<QAbstractButton *> others;
            const char *const *names = control == Control::RateButton ? RateButtons : StageNames;
            for (int i = 0; i < (control == Control::RateButton ? 4 : 8); ++i) {
                auto *button = child<QAbstractButton>(control, names[i]);
                if (button && button->isVisible() && button->isEnabled() && !button->isChecked())
                    others << button;
            }
            if (others.isEmpty())
                return false;
            QTest::mouseClick(others.at(random.bounded(others.size())), Qt::LeftButton);
            return true;
        }
        case Control::Switch:
            for (const char *name : { "RippeControl_2", "MotionSync_2", "StraightLine_2" }) {
                auto *button = child<QAbstractButton>(control, name);
                if (button && button->isVisible() && button->isEnabled()) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return true;
                }
            }
            return false;
        case Control::AngleSlider: {
            auto *slider = child<QSlider>(control, "AngleSet");
            if (!slider || !slider->isVisible() || !slider->isEnabled())
                return false;
            QTest::keyClick(slider, slider->value() < slider->maximum() ? Qt::Key_Right : Qt::Key_Left);
            return true;
        }
        case Control::StageColour: {
            QColorDialog *dialog = colourDialog();
            if (!dialog)
                return false;
            dialog->setCurrentColor(QColor(201, 202, random.bounded(256)));
            dialog->accept();
            return true;
        }
        case Control::CountList: {
            // A count that leaves out the stage on show.
            auto *list = child<QComboBox>(control, "ChooseEvent");
            const int shown = SettingsImage::snapshot().dpiStageCurrent;
            if (!list || shown < 1 || shown >= list->count())
                return false;
            // The first count leaves out every stage but the first.
            if (atOnce)
                return pickAtOnce(list, Qt::Key_Home);
            QSignalSpy chosen(list, SIGNAL(activated(int)));
            return chooseComboItem(list, random.bounded(shown)) && !chosen.isEmpty();
        }
        case Control::MarkerPastCount: {
            auto *editor = page(control)->findChild<QWidget *>(QStringLiteral("frameDpi"));
            auto *marker = editor ? editor->findChild<QLabel *>(QStringLiteral("label_8")) : nullptr;
            if (!marker || !marker->isVisible() || SettingsImage::snapshot().dpiStageCount >= 8)
                return false;
            const QPoint grab = marker->pos() + QPoint(10, 10);
            const QPoint past(MarkerX[7] + 10, grab.y());
            for (const auto &step : { qMakePair(QEvent::MouseButtonPress, grab),
                     qMakePair(QEvent::MouseMove, past), qMakePair(QEvent::MouseButtonRelease, past) }) {
                const Qt::MouseButton button
                    = step.first == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
                const Qt::MouseButtons held
                    = step.first == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
                QMouseEvent event(
                    step.first, step.second, editor->mapToGlobal(step.second), button, held, Qt::NoModifier);
                QApplication::sendEvent(editor, &event);
            }
            return true;
        }
        case Control::KeyFunction: {
            auto *row = child<QAbstractButton>(control, "RightKey");
            auto *middle = child<QAbstractButton>(control, "MidKey");
            auto *left = child<QAbstractButton>(control, "LeftKey_3");
            if (!row || !middle || !left)
                return false;
            QTest::mouseClick(row, Qt::LeftButton);
            QTest::mouseClick(row->text() == middle->text() ? left : middle, Qt::LeftButton);
            return true;
        }
        }
        return false;
    }

    // The mouse's own change; returns once the window has been told and its read of the
    // change is still on its way or lost.
    void mouseChanges(Change what, QRandomGenerator &random, bool lose)
    {
        // Nothing of the mouse's is on its way: its report of the change comes at once, so
        // the window has been told before the user's click. (A click while the report is
        // still on its way is a race no window can see.) After a refused click the notice's
        // end reads the mouse again, and a lost read is asked again: at 2.5 s an answer, a
        // few reads in a row take their time.
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle() && SimulationControl::eventsDelivered(),
            log.constData(), 30000);
        FlashDataMap held = storedNow();
        QByteArray flags(7, '\0');
        SimulationControl::resetCallCounts();
        switch (what) {
        case Change::Elsewhere: {
            held.debounceMs = uint8_t(held.debounceMs == 4 ? 6 : 4);
            held.sleepTime = uint8_t(held.sleepTime == 12 ? 30 : 12);
            held.dpiStageCurrent = uint8_t((held.dpiStageCurrent + 1) % qBound(1, int(held.dpiStageCount), 8));
            held.dpiStage[7].red = uint8_t(held.dpiStage[7].red + 1);
            QVERIFY(SimulationControl::setStoredImage(Receiver, held));
            // Lost: the re-read and the read the wait notice's end asks again. The
            // notice now stands until it gives up, and an answer to the second could
            // come before the user's click.
            if (lose)
                SimulationControl::failReads(2);
            butler->seen.removeAll(QStringLiteral("UpDataParam"));
            flags[2] = 1;
            SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
            // The report has arrived once every event sent has, at some look (a slow answer
            // ahead of it, or the re-read's own, may hold that back again); then its
            // re-read stands put off, due, or already asked. The online poll clears "due"
            // as it asks: only the read's count stays.
            bool arrived = false;
            WAIT_VERIFY2_WITH_TIMEOUT((arrived = arrived || SimulationControl::eventsDelivered())
                    && (rereadDeferred || rereadWhenOnline
                        || SimulationControl::callCount("UsbServer_ReadAllFlashData") >= 1),
                qPrintable(log + ": the change was never reported"), 10000);
            // A change within three seconds of the last is read once they are past.
            if (rereadDeferred)
                Clock::advance(3100);
            // The re-read: asked by the worker's pass, behind its wait notice.
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::callCount("UsbServer_ReadAllFlashData") >= 1,
                qPrintable(log + ": the change was never read"), 10000);
            if (lose) {
                // Lost once the answer limit has passed, and asked again by the online
                // poll; the notices have gone by then. The change's wait notice ends only
                // once it has given up on the read.
                SimulationControl::setAnswerDelay(ShortTimers::ms(2500));
                WAIT_VERIFY2_WITH_TIMEOUT(butler->seen.contains(QStringLiteral("UpDataParam")),
                    qPrintable(log + ": the change's wait notice never came"), 10000);
                WAIT_VERIFY2_WITH_TIMEOUT(!QApplication::activeModalWidget() && workerThread->isFinished(),
                    qPrintable(log + ": the wait notice stayed up"), 20000);
                Clock::advance(SettingsImage::ReadAnswerLimitMs + 500);
                WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::callCount("UsbServer_ReadAllFlashData") >= 2
                        && !QApplication::activeModalWidget(),
                    qPrintable(log + ": the lost read was not asked again"), 20000);
            }
            break;
        }
        case Change::StageButton:
        case Change::RateButton: {
            const bool stage = what == Change::StageButton;
            if (stage) {
                held.dpiStageCurrent
                    = uint8_t((held.dpiStageCurrent + 1 + random.bounded(7)) % qBound(1, int(held.dpiStageCount), 8));
            } else {
                int now = 0;
                while (now < 3 && RateCodes[now] != held.reportRate)
                    ++now;
                held.reportRate = uint8_t(RateCodes[(now + 1 + random.bounded(3)) % 4]);
            }
            QVERIFY(SimulationControl::setStoredImage(Receiver, held));
            SimulationControl::setAnswerDelay(ShortTimers::ms(2500));
            flags[stage ? 0 : 1] = 1;
            SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
            const char *question = stage ? "UsbServer_ReadCurrentDPI" : "UsbServer_ReadReportRate";
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::callCount(question) >= 1,
                qPrintable(log + ": the part was never asked"), 10000);
            if (lose)
                Clock::advance(SettingsImage::ReadAnswerLimitMs + 500);
            break;
        }
        case Change::ProfileButton: {
            const quint64 turns = SettingsImage::profileId();
            SimulationControl::setAnswerDelay(ShortTimers::ms(2500));
            mouseProfile = (mouseProfile + random.bounded(1, Profiles)) % Profiles;
            QVERIFY(UsbServer_SetCurrentConfig(uint8_t(mouseProfile)));
            WAIT_VERIFY2_WITH_TIMEOUT(SettingsImage::profileId() != turns,
                qPrintable(log + ": the profile was never reported"), 10000);
            if (lose)
                Clock::advance(SettingsImage::ReadAnswerLimitMs + 500);
            break;
        }
        }
        QCoreApplication::processEvents();
    }

    // Each profile differs from the others, the mouse is on the first and read.
    void ownProfiles()
    {
        for (int profile = Profiles - 1; profile >= 0; --profile) {
            QVERIFY(UsbServer_SetCurrentConfig(uint8_t(profile)));
            FlashDataMap image = storedProfile(profile);
            image.sleepTime = uint8_t(SleepCodes[profile]);
            image.dpiLedMode = uint8_t(profile % 3);
            QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        }
        mouseProfile = 0;
        SettingsImage::requestFullRead();
        settle();
    }

    // One click of `control`: it landed, changing no byte but those the control sets, or it
    // was refused with the offline notice and the mouse kept every byte. Returns whether it
    // landed.
    bool clickAndCheck(Control control, QRandomGenerator &random, bool *made, bool atOnce = false)
    {
        QSignalSpy notices(PostMsg::Instance(), SIGNAL(SigMouseOffLineo(int)));
        const QList<FlashDataMap> before = everyProfile();
        const FlashDataMap shownBefore = SettingsImage::snapshot();
        SimulationControl::takeImagesTaken();
        *made = !QApplication::activeModalWidget() && choose(control, random, atOnce);
        if (!*made)
            return false;
        const QList<FlashDataMap> after = everyProfile();
        const bool noticed = notices.contains(QVariantList { 0 });
        if (!noticed && SimulationControl::takeImagesTaken().isEmpty()) {
            QTest::qFail(qPrintable(log + ": the choice was neither written nor refused with the notice"), __FILE__,
                __LINE__);
            return false;
        }
        bool changed = false;
        for (int p = 0; p < Profiles; ++p) {
            const int at = differsOutside(before[p], after[p], controlBytes(control));
            if (at >= 0) {
                QWARN(qPrintable(QStringLiteral("profile %1 byte %2: %3 -> %4 (window held %5)")
                                     .arg(p)
                                     .arg(at)
                                     .arg(before[p].bytes()[at])
                                     .arg(after[p].bytes()[at])
                                     .arg(shownBefore.bytes()[at])));
                QTest::qFail(qPrintable(log + ": a write changed what the user did not choose"), __FILE__, __LINE__);
                return false;
            }
            changed = changed || !sameImage(before[p], after[p]);
        }
        if (noticed) {
            if (changed)
                QTest::qFail(qPrintable(log + ": refused, yet written"), __FILE__, __LINE__);
            return false;
        }
        return true;
    }

private slots:
    void choiceOverAChangeNotReadYet_data()
    {
        QTest::addColumn<Control>("control");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("lands");
        auto row = [](Control control, Change change, bool lands) {
            QTest::addRow("%s, %s", ControlNames[int(control)], ChangeNames[int(change)])
                << control << change << lands;
        };
        row(Control::SleepList, Change::Elsewhere, false);
        row(Control::Switch, Change::Elsewhere, false);
        row(Control::StageColour, Change::Elsewhere, false);
        row(Control::KeyFunction, Change::Elsewhere, false);
        row(Control::RateButton, Change::StageButton, false);
        row(Control::AngleSlider, Change::StageButton, false);
        row(Control::DebounceList, Change::RateButton, false);
        row(Control::IndicatorList, Change::ProfileButton, false);
        row(Control::StageColour, Change::ProfileButton, false);
        row(Control::SleepList, Change::ProfileButton, false);
        // The part the mouse changed, set whole by the user: the user's choice stands.
        row(Control::StageButton, Change::StageButton, true);
        row(Control::RateButton, Change::RateButton, true);
        // Writes that set the stage whole, but from the stage on show: the mouse's own stage
        // is not read yet, so they would undo its press.
        row(Control::CountList, Change::StageButton, false);
        row(Control::MarkerPastCount, Change::StageButton, false);
    }

    void choiceOverAChangeNotReadYet()
    {
        const ShortTimers shortTimers;
        QFETCH(Control, control);
        QFETCH(Change, change);
        QFETCH(bool, lands);
        log = QTest::currentDataTag();
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        ownProfiles();
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator random(7);
        prepare(control);
        if (QTest::currentTestFailed())
            return;
        mouseChanges(change, random, change == Change::Elsewhere);
        if (QTest::currentTestFailed())
            return;
        const QList<FlashDataMap> mouseHeld = everyProfile();
        QVERIFY2(!sameImage(SettingsImage::snapshot(), storedNow()) || change == Change::ProfileButton,
            "the change was read already");
        // The choice at once: after a lost change the offline notice has asked the re-read
        // for the online poll's next look, whose pass puts up a wait notice until the read
        // is in; a list left open meanwhile would be closed under the click.
        bool made = false;
        const bool landed = clickAndCheck(control, random, &made, true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(made, "the control offered no choice");
        QCOMPARE(landed, lands);
        if (!lands) {
            for (int p = 0; p < Profiles; ++p)
                QVERIFY2(sameImage(storedProfile(p), mouseHeld[p]),
                    qPrintable(QStringLiteral("profile %1 lost the mouse's change").arg(p)));
        }
        checkShown();
    }

    // Lost and late reads, the mouse's own changes and the user's clicks at random; after
    // each click no write changed more than the user chose, a refusal was told, and after
    // each round the window shows what the mouse holds.
    void staleViewsMixedWithClicks()
    {
        MixRun mix("STALEVIEW_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        ownProfiles();
        if (QTest::currentTestFailed())
            return;

        int refused = 0;
        int landed = 0;
        for (mix.startRounds(30000); mix.nextRound();) {
            log = QStringLiteral("seed %1, round %2:").arg(mix.seed()).arg(mix.round()).toUtf8();
            const int steps = random.bounded(1, 4);
            for (int step = 0; step < steps && !QTest::currentTestFailed(); ++step) {
                const Control control = Control(random.bounded(Controls));
                const int what = random.bounded(Changes + 2);
                log += QByteArray(" ") + ControlNames[int(control)];
                prepare(control);
                if (what < Changes) {
                    const bool lose = random.bounded(2) == 0;
                    log += QByteArray(" after ") + ChangeNames[what] + (lose ? " (lost)" : "");
                    mouseChanges(Change(what), random, lose);
                } else if (what == Changes) {
                    // A read of ours that is slow.
                    log += " after a slow read";
                    SimulationControl::setAnswerDelay(random.bounded(500, 2500));
                    SettingsImage::requestFullRead();
                }
                if (QTest::currentTestFailed())
                    return;
                bool made = false;
                if (clickAndCheck(control, random, &made))
                    ++landed;
                else if (made)
                    ++refused;
                if (control == Control::StageColour && colourDialog())
                    colourDialog()->reject();
            }
            qInfo("%s", log.constData());
            if (QTest::currentTestFailed())
                return;
            checkShown();
        }
        qInfo("%d choices landed, %d refused", landed, refused);
    }
};

QTEST_MAIN(TestStaleViewWrites)
#include "tst_staleviewwrites.moc"
