// The dialogs and lists of the key, sensor, advanced, lighting and settings pages, and the
// file dialogs of the settings import and export, wait for the user while the mouse and
// the window go on: the mouse's profile button, a read of the mouse, the mouse cleared to
// its factory settings, another mouse paired to the receiver, the receiver pulled out,
// the mouse asleep, its cable plugged. Each answers for the mouse and the profile it was
// opened on, or it closes unanswered, or the program refuses with its notice; nothing
// lands on another profile or mouse, checked on every profile of both mice byte for
// byte, the export writes the settings shown as its dialog opened, and the pages show
// what a fresh read of the mouse shows afterwards. A failed mix is replayed with
// OTHERDIALOGS_SEED set to the seed it printed.

#include "ImageFixtures.h"
#include "core/devicelink/SettingsFile.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/settings/ConfigIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/sensor/StageSwatch.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"

#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "ShortTimers.h"
#include "WaitUntil.h"
#include "WhileDialogWaits.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

using namespace WhileDialogWaits;

namespace
{
// The first mouse's own cable, which the window follows it to.
// Sleep times told apart, one for each profile.
const int SleepCodes[Profiles] = { 1, 3, 6, 12 };

enum class Kind {
    StageColour,
    ResetQuestion,
    StageCountList,
    SleepList,
    IndicatorList,
    Import,
    PerformanceList,
    Export,
    DebounceList,
    ProfileList
};
const int Kinds = 10;
const int Events = 9;

const char *const KindNames[]
    = { "stage colour", "reset question", "stage count list", "sleep list", "indicator list",
          "settings import", "performance time list", "settings export", "debounce list", "profile list" };
// The page each is on, and the list's name on it.
const char *const PageButtons[] = { "SensorButton", "FormSetting", "SensorButton", "Advanced", "LightsButton",
    "ButtonMain", "SensorButton", "ButtonMain", "ButtonMain", "ButtonMain" };
const char *const ListNames[] = { nullptr, nullptr, "ChooseEvent", "StopClose", "Model", nullptr,
    "PerformanceOpen", nullptr, "Debunce", "ProjectChoose" };
// The sleep time the imported file holds, which no profile holds before.
const int ImportedSleepCode = 30;

// The bytes of one profile an answer of `kind` may change.
QPair<int, int> answerBytes(Kind kind)
{
    switch (kind) {
    case Kind::StageColour:
        return { int(offsetof(FlashDataMap, dpiStage)), int(sizeof(DpiStage) * FlashDataMap::StageCount) };
    case Kind::StageCountList:
        // The count, the current stage a count below it moves, and the stages a swap
        // with the count reorders.
        return { int(offsetof(FlashDataMap, dpiStageCount)), int(offsetof(FlashDataMap, dpiLedMode)) - 1 };
    case Kind::SleepList:
        return { int(offsetof(FlashDataMap, sleepTime)), 1 };
    case Kind::IndicatorList:
        return { int(offsetof(FlashDataMap, dpiLedMode)), 4 };
    case Kind::PerformanceList:
        return { int(offsetof(FlashDataMap, performance)), 2 };
    case Kind::DebounceList:
        return { int(offsetof(FlashDataMap, debounceMs)), 1 };
    case Kind::Export:
    case Kind::ProfileList:
        // The file is written, never the mouse; the mouse takes another profile, whose
        // bytes stay.
        return { 0, 0 };
    case Kind::ResetQuestion:
    case Kind::Import:
        break;
    }
    return { 0, int(sizeof(FlashDataMap)) };
}

// What becomes of the answer given after the event: it lands where the dialog was opened,
// the dialog or list closes unanswered, or the program refuses it with its notice (the
// offline notice for a mouse asleep and for a choice made as the mouse reported another
// profile it has not been read on yet, the control put back; the import's own notice for
// a file meant for another profile).
enum class Outcome { Lands, Closes, Refused };

Outcome expected(Kind kind, Event event, int shownProfile)
{
    // The export writes the settings shown as its file dialog opened, whatever the mouse
    // and the window did while the user looked for a name.
    if (kind == Kind::Export)
        return Outcome::Lands;
    switch (event) {
    case Event::None:
    case Event::Reread:
        // A read shows the image anew: what was open over the image before goes.
        return event == Event::Reread && kind != Kind::ResetQuestion && kind != Kind::Import ? Outcome::Closes
                                                                                             : Outcome::Lands;
    case Event::Asleep:
        return Outcome::Refused;
    case Event::Cleared:
        // The mouse cleared is on its first profile: the import was for the profile shown,
        // and the same profile cleared takes it.
        if (kind == Kind::Import && shownProfile == 0)
            return Outcome::Lands;
        [[fallthrough]];
    case Event::ProfileButton:
    case Event::ProfileReported:
        // A reset is of the whole mouse, whichever profile it is on.
        if (kind == Kind::ResetQuestion)
            return Outcome::Lands;
        // A profile chosen is a command of its own, not the image shown written back: it
        // lands over a profile reported and not read yet.
        if (kind == Kind::ProfileList && event == Event::ProfileReported)
            return Outcome::Lands;
        if (kind == Kind::Import || event == Event::ProfileReported)
            return Outcome::Refused;
        return Outcome::Closes;
    case Event::OtherPaired:
    case Event::Pulled:
    case Event::Cable:
        // A file dialog cannot be closed: the import is refused.
        return kind == Kind::Import ? Outcome::Refused : Outcome::Closes;
    }
    return Outcome::Closes;
}

bool sameOutside(const FlashDataMap &a, const FlashDataMap &b, QPair<int, int> range)
{
    const int end = range.first + range.second;
    return std::memcmp(a.bytes(), b.bytes(), size_t(range.first)) == 0
        && std::memcmp(a.bytes() + end, b.bytes() + end, sizeof(FlashDataMap) - size_t(end)) == 0;
}
} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Event)

class TestOtherDialogs : public WindowTest
{
    Q_OBJECT

public:
    // The mouse's own reports must come in real time.
    TestOtherDialogs()
        : WindowTest(false)
    {
    }

private:
    QByteArray log;
    Left left;
    bool slowAnswers = false;
    bool fileDialogOpen = false;
    // The user's answer is Cancel or Escape.
    bool cancelling = false;
    // The profile the mouse is on as a dialog opens, and the one its button takes it to.
    int shown = 0;
    int otherProfile() const { return shown == 1 ? 2 : 1; }
    // The entry the answer picked from a list. The profile list follows a profile the mouse
    // reports before its read: the next entry may be the profile shown as the list opened.
    int chosen = -1;
    QTemporaryDir files;
    // The export's file, and what it must hold.
    QString exportPath() const { return files.filePath(QStringLiteral("export.bin")); }
    QByteArray exportWanted;

    void settle() { WhileDialogWaits::settle(log); }

    // Each profile of the mouse told apart by what every dialog here sets, the mouse on
    // profile `shown` and read.
    void ownProfiles()
    {
        QList<int> order;
        for (int profile = 0; profile < Profiles; ++profile)
            if (profile != shown)
                order << profile;
        for (int profile : order << shown) {
            FlashDataMap image = storedProfile(profile);
            image.dpiStageCount = uint8_t(4 + profile);
            image.dpiStageCurrent = uint8_t(profile);
            image.sleepTime = uint8_t(SleepCodes[profile]);
            // An effect the indicator list shows (steady or breathing, lit): a mode byte
            // of 0 while lit is no entry of it, and the list would keep what it showed.
            image.dpiLedMode = uint8_t(1 + profile % 2);
            image.dpiLedOn = 1;
            for (int stage = 0; stage < FlashDataMap::StageCount; ++stage)
                image.dpiStage[stage].red = uint8_t(20 * profile + stage);
            WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
            QVERIFY(UsbServer_SetCurrentConfig(uint8_t(profile)));
            QVERIFY(ProtocolDataUpdate(&image));
        }
        WAIT_VERIFY2_WITH_TIMEOUT(
            SimulationControl::eventsDelivered() && !SettingsImage::awaitsAnswers(), log.constData(), 10000);
        SettingsImage::requestFullRead();
        settle();
    }

    QComboBox *list(Kind kind)
    {
        for (QComboBox *box : top->findChildren<QComboBox *>(QLatin1String(ListNames[int(kind)])))
            if (box->isVisible())
                return box;
        return nullptr;
    }

    QColorDialog *colourDialog() { return top->findChild<QColorDialog *>(); }

    // Opens the dialog or list of `kind`. The modal reset question runs `whileOpen` from
    // the butler; the colour dialog and the lists stay open without blocking, and
    // `whileOpen` runs once they are shown.
    void open(Kind kind, const std::function<void()> &whileOpen)
    {
        QTest::mouseClick(top->findChild<QAbstractButton *>(PageButtons[int(kind)]), Qt::LeftButton);
        switch (kind) {
        case Kind::StageColour: {
            QAbstractButton *selected = nullptr;
            for (QAbstractButton *swatch : top->findChildren<QAbstractButton *>())
                if (dynamic_cast<StageSwatch *>(swatch) && swatch->isVisible() && swatch->isChecked())
                    selected = swatch;
            QVERIFY2(selected, qPrintable(log + ": no stage selected"));
            QTest::mouseClick(selected, Qt::LeftButton);
            QVERIFY2(colourDialog() && colourDialog()->isVisible(), qPrintable(log + ": no colour dialog"));
            whileOpen();
            return;
        }
        case Kind::Import: {
            // The profile shown, with a sleep time of its own.
            FlashDataMap image = storedProfile(shown);
            fitToRanges(image);
            image.sleepTime = uint8_t(ImportedSleepCode);
            const QString path = files.filePath(QStringLiteral("settings.bin"));
            QVERIFY(SettingsFile::write(path, image, ConfigTable::sensor(currentDevice.driveIndex)));
            answerNextFileDialog(cancelling ? QString() : path, [this, whileOpen] {
                fileDialogOpen = true;
                whileOpen();
                fileDialogOpen = false;
            });
            QTest::mouseClick(top->findChild<QAbstractButton *>("ImportData"), Qt::LeftButton);
            return;
        }
        case Kind::Export: {
            // What the file must hold: the settings shown, under the opened model's sensor.
            exportWanted = SettingsFile::compose(
                SettingsImage::snapshot(), ConfigTable::sensor(currentDevice.driveIndex));
            QFile::remove(exportPath());
            answerNextFileDialog(cancelling ? QString() : exportPath(), [this, whileOpen] {
                fileDialogOpen = true;
                whileOpen();
                fileDialogOpen = false;
            });
            QTest::mouseClick(top->findChild<QAbstractButton *>("OutputData"), Qt::LeftButton);
            return;
        }
        case Kind::ResetQuestion:
            butler->setAnswer("ContainReset", [whileOpen](QWidget *) { whileOpen(); });
            QTest::mouseClick(
                top->findChild<QWidget *>("FrameSetting")->findChild<QAbstractButton *>("Reset"),
                Qt::LeftButton);
            butler->setAnswer("ContainReset", [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
            return;
        default: {
            QComboBox *box = list(kind);
            QVERIFY2(box, qPrintable(log + ": no list"));
            box->showPopup();
            WAIT_VERIFY2_WITH_TIMEOUT(
                box->view()->isVisible(), qPrintable(log + ": the list did not open"), 2000);
            whileOpen();
            return;
        }
        }
    }

    // Whether the dialog or list of `kind` still waits for an answer.
    bool stillOpen(Kind kind)
    {
        switch (kind) {
        case Kind::StageColour:
            return colourDialog() && colourDialog()->isVisible();
        case Kind::Import:
        case Kind::Export:
            return fileDialogOpen;
        case Kind::ResetQuestion: {
            QWidget *modal = QApplication::activeModalWidget();
            return modal && modal->inherits("ContainReset") && modal->isVisible();
        }
        default:
            for (QComboBox *box : top->findChildren<QComboBox *>(QLatin1String(ListNames[int(kind)])))
                if (box->view()->isVisible())
                    return true;
            return false;
        }
    }

    // The user's answer to the open dialog or list.
    void answer(Kind kind)
    {
        if (cancelling) {
            cancel(kind);
            return;
        }
        switch (kind) {
        case Kind::StageColour: {
            QColorDialog *dialog = colourDialog();
            dialog->setCurrentColor(QColor(201, 202, 203));
            dialog->accept();
            return;
        }
        case Kind::ResetQuestion:
            QApplication::activeModalWidget()->findChild<QAbstractButton *>("OK")->click();
            return;
        case Kind::Import:
        case Kind::Export:
            // The file is chosen as the dialog returns.
            return;
        default: {
            QComboBox *box = nullptr;
            for (QComboBox *b : top->findChildren<QComboBox *>(QLatin1String(ListNames[int(kind)])))
                if (b->view()->isVisible())
                    box = b;
            QAbstractItemView *view = box->view();
            int index = box->currentIndex();
            auto *listView = qobject_cast<QListView *>(view);
            do
                index = (index + 1) % box->count();
            while (listView && listView->isRowHidden(index) && index != box->currentIndex());
            chosen = index;
            const QModelIndex item = view->model()->index(index, 0);
            view->scrollTo(item);
            const QPoint at = view->visualRect(item).center();
            QTest::mouseMove(view->viewport(), at);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            return;
        }
        }
    }

    // Escape, or no file chosen.
    void cancel(Kind kind)
    {
        switch (kind) {
        case Kind::StageColour:
            QTest::keyClick(colourDialog(), Qt::Key_Escape);
            return;
        case Kind::ResetQuestion:
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
            return;
        case Kind::Import:
        case Kind::Export:
            return;
        default:
            for (QComboBox *b : top->findChildren<QComboBox *>(QLatin1String(ListNames[int(kind)])))
                if (b->view()->isVisible())
                    QTest::keyClick(b->view(), Qt::Key_Escape);
            return;
        }
    }

    // What a user may go on doing while the dialog waits: the suite's own events here, the
    // rest in WhileDialogWaits::happen.
    void happen(Event event)
    {
        switch (event) {
        case Event::OtherPaired:
            left.otherPaired = true;
            break;
        case Event::Pulled:
            left.pulled = true;
            break;
        case Event::Cable:
            WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
            QVERIFY(SimulationControl::plug(Cable));
            left.cabled = true;
            // Bound to the cable, and the mouse read through it.
            WAIT_VERIFY2_WITH_TIMEOUT(currentDevice.path == QString::fromLatin1(Cable)
                    && SettingsImage::boundDevice().path == QString::fromLatin1(Cable)
                    && SimulationControl::eventsDelivered() && !SettingsImage::awaitsAnswers()
                    && sameImage(SettingsImage::snapshot(), storedNow()),
                qPrintable(log + ": the window never followed the mouse to its cable"), 10000);
            break;
        case Event::Asleep:
            QVERIFY(SimulationControl::setOnline(MouseId, false));
            left.asleep = true;
            break;
        case Event::ProfileReported: {
            // The mouse's report of its new profile is in, the read of it still on its way.
            WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
            const quint64 turns = SettingsImage::profileId();
            SimulationControl::setAnswerDelay(ShortTimers::ms(1500));
            slowAnswers = true;
            QVERIFY(UsbServer_SetCurrentConfig(uint8_t(otherProfile())));
            WAIT_VERIFY2_WITH_TIMEOUT(SettingsImage::profileId() != turns,
                qPrintable(log + ": the profile was never reported"), 10000);
            QCoreApplication::processEvents();
            break;
        }
        default:
            break;
        }
        WhileDialogWaits::happen(event, otherProfile(), log);
    }

    // One dialog or list opened on profile `shown` of the first mouse and, after the event,
    // answered when it still waits; *closed tells whether it closed unanswered. Every
    // profile of both mice keeps every byte it had after the event, but for what the
    // answer sets on the profile it was opened on.
    void round(Kind kind, Event event)
    {
        QList<FlashDataMap> before;
        bool closedUnanswered = false;
        bool *closed = &closedUnanswered;
        bool answered = false;
        butler->seen.clear();
        open(kind, [&] {
            happen(event);
            QCoreApplication::processEvents();
            before = everyProfile();
            *closed = !stillOpen(kind);
            if (*closed)
                return;
            answer(kind);
            answered = true;
        });
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY2(!stillOpen(kind), qPrintable(log + ": still open after the answer"));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered() && !QApplication::activeModalWidget(),
            log.constData(), 15000);
        QCoreApplication::processEvents();

        const QList<FlashDataMap> after = everyProfile();
        // Profile `shown` of the first mouse is the one asked about; a reset is for all of its
        // profiles.
        Outcome outcome = expected(kind, event, shown);
        // A list or the colour dialog refuses an answer while the new profile's read is on
        // its way, and closes once it is in: on a slow machine the read may come first. The mouse asleep may be seen by the online check first: its notice
        // closes an open list.
        if (closedUnanswered && outcome == Outcome::Refused
            && (event == Event::ProfileReported
                || (event == Event::Asleep && butler->seen.contains("MouseOffLine"))))
            outcome = Outcome::Closes;
        QVERIFY2(closedUnanswered == (outcome == Outcome::Closes),
            qPrintable(log + (closedUnanswered ? ": it closed unanswered" : ": it stayed open")));
        QVERIFY2(answered == (outcome != Outcome::Closes), qPrintable(log + ": answered when it should not"));
        // The export asks nothing of the mouse.
        if (((event == Event::Asleep && kind != Kind::Export)
                || (event == Event::ProfileReported && kind != Kind::Import && outcome == Outcome::Refused))
            && !cancelling)
            QVERIFY2(butler->seen.contains("MouseOffLine"), qPrintable(log + ": no offline notice"));
        if (kind == Kind::Import && outcome == Outcome::Refused && !cancelling && event != Event::Asleep
            && event != Event::Pulled)
            QVERIFY2(butler->seen.contains("InportFail"),
                qPrintable(log + ": refused without the notice: " + butler->seen.join(",")));
        const bool landed = outcome == Outcome::Lands && !cancelling;
        if (kind == Kind::Export && !landed)
            QVERIFY2(!QFileInfo::exists(exportPath()), qPrintable(log + ": exported though cancelled"));
        for (int i = 0; i < after.size(); ++i) {
            const bool asked = i == shown || (kind == Kind::ResetQuestion && i < Profiles);
            if (landed && asked) {
                QVERIFY2(sameOutside(after[i], before[i], answerBytes(kind)),
                    qPrintable(log + QStringLiteral(": profile %1 changed beyond the answer").arg(i)));
                continue;
            }
            QVERIFY2(sameImage(after[i], before[i]),
                qPrintable(
                    log + QStringLiteral(": profile %1 of %2 changed").arg(i % Profiles).arg(i / Profiles)));
        }
        if (!landed)
            return;
        // The answer landed where it was meant.
        const FlashDataMap &now = after[shown];
        const FlashDataMap &was = before[shown];
        switch (kind) {
        case Kind::StageColour: {
            bool coloured = false;
            for (int stage = 0; stage < FlashDataMap::StageCount; ++stage)
                coloured = coloured
                    || (now.dpiStage[stage].red == 201 && now.dpiStage[stage].green == 202
                        && now.dpiStage[stage].blue == 203);
            QVERIFY2(coloured, qPrintable(log + ": no stage took the colour"));
            break;
        }
        case Kind::ResetQuestion:
            for (int p = 0; p < Profiles; ++p)
                QVERIFY2(sameImage(after[p], now), qPrintable(log + ": a profile kept its settings"));
            break;
        case Kind::StageCountList:
            QVERIFY2(now.dpiStageCount != was.dpiStageCount, qPrintable(log + ": the count did not change"));
            break;
        case Kind::SleepList:
            QVERIFY2(now.sleepTime != was.sleepTime, qPrintable(log + ": the sleep time did not change"));
            break;
        case Kind::IndicatorList:
            // "Off" clears the on byte and keeps the mode.
            QVERIFY2(now.dpiLedMode != was.dpiLedMode || now.dpiLedOn != was.dpiLedOn,
                qPrintable(log + ": the indicator did not change"));
            break;
        case Kind::Import:
            QVERIFY2(now.sleepTime == ImportedSleepCode, qPrintable(log + ": the file did not land"));
            break;
        case Kind::Export: {
            // Byte for byte what was shown as the dialog opened, so the mouse takes it back.
            QFile file(exportPath());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(log + ": nothing exported"));
            QVERIFY2(file.readAll() == exportWanted,
                qPrintable(log + ": the file is not the settings shown under the mouse's sensor"));
            break;
        }
        case Kind::ProfileList:
            QVERIFY2(sameImage(storedNow(), storedProfile(chosen)),
                qPrintable(
                    log + QStringLiteral(": the mouse is not on the profile chosen, %1").arg(chosen + 1)));
            break;
        case Kind::DebounceList:
            QVERIFY2(
                now.debounceMs != was.debounceMs, qPrintable(log + ": the debounce time did not change"));
            break;
        case Kind::PerformanceList:
            QVERIFY2(now.performance != was.performance || now.performanceTime != was.performanceTime,
                qPrintable(log + ": the performance time did not change"));
            break;
        }
    }

    // The window back on the first mouse, awake, on the receiver, and what it shows is
    // what a fresh read shows.
    void restore()
    {
        if (slowAnswers) {
            slowAnswers = false;
            SimulationControl::setAnswerDelay(0);
        }
        undo(left, butler, log);
        if (QTest::currentTestFailed())
            return;
        checkShowsTheMouse(
            settleRule(), [this] { return pagesShown(top); }, log);
    }

    void start()
    {
        butler->setAnswer(
            "InportFail", [](QWidget *notice) { notice->findChild<QAbstractButton *>("NewHong")->click(); });
        startOnTheReceiver(&top, butler, log);
    }

private slots:
    // Each dialog and list with the mouse's profile button, another mouse paired and the
    // mouse asleep, and what becomes of the answer given after it (see expected()).
    void answeredForTheMouseItWasOpenedOn_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Event>("event");
        QTest::addColumn<int>("profile");
        // The mix meets the other events; the profile shown is the third, so the button
        // takes the mouse to the second.
        for (int kind = 0; kind < Kinds; ++kind)
            for (Event event : { Event::ProfileButton, Event::OtherPaired, Event::Asleep })
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2").arg(KindNames[kind], EventNames[int(event)])))
                    << Kind(kind) << event << 2;
        // The file dialogs stand while the window goes back to the list.
        for (Kind kind : { Kind::Import, Kind::Export })
            QTest::newRow(qPrintable(
                QStringLiteral("%1, %2").arg(KindNames[int(kind)], EventNames[int(Event::Pulled)])))
                << kind << Event::Pulled << 2;
    }
    void answeredForTheMouseItWasOpenedOn()
    {
        const ShortTimers shortTimers;
        QFETCH(Kind, kind);
        QFETCH(Event, event);
        QFETCH(int, profile);
        shown = profile;
        log = QTest::currentDataTag();
        start();
        if (QTest::currentTestFailed())
            return;
        ownProfiles();
        if (QTest::currentTestFailed())
            return;
        round(kind, event);
        if (QTest::currentTestFailed())
            return;
        restore();
    }

    // Dialogs and lists opened and answered at random among the mouse's changes: every
    // answer lands on the profile and mouse it was opened on, or nowhere, and the window
    // shows what the mouse holds.
    void otherDialogsAmongTheMousesChanges()
    {
        MixRun mix("OTHERDIALOGS_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();

        start();
        for (mix.startRounds(30000); mix.nextRound();) {
            const Kind kind = Kind(random.bounded(Kinds));
            const Event event = Event(random.bounded(Events));
            shown = random.bounded(Profiles);
            cancelling = random.bounded(4) == 0;
            log = QStringLiteral("seed %1, round %2: %3 with %4 on profile %5%6")
                      .arg(mix.seed())
                      .arg(mix.round())
                      .arg(KindNames[int(kind)], EventNames[int(event)])
                      .arg(shown + 1)
                      .arg(cancelling ? QStringLiteral(", cancelled") : QString())
                      .toUtf8();
            ownProfiles();
            if (QTest::currentTestFailed())
                break;
            round(kind, event);
            if (QTest::currentTestFailed())
                break;
            qInfo("%s", log.constData());
            restore();
        }
        // The mix's budget only ends the rounds; how long they took is not held against a
        // limit: on a busy machine it grows with the load, not with the program. Each wait
        // has its own limit; a hang meets the suite's.
        QVERIFY2(mix.rounds() > 0, log.constData());
    }
};

QTEST_MAIN(TestOtherDialogs)
#include "tst_otherdialogs.moc"
