// Every page and dialog of the application, in each of the three languages, read as a
// user reads them: no text cut by its widget or a parent, no two texts on top of each
// other. Each screen is left as build/screenshots/gallery-<screen>-<language>.png, so a
// reviewer sees the whole application in a minute.
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/ProgramFonts.h"
#include "core/platform/SingleInstance.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/MacroIni.h"
#include "hidusb/SimulationControl.h"
#include "widgets/common/FolderInText.h"
#include "widgets/common/LabelRoom.h"
#include "widgets/dialogs/ContainReset.h"
#include "widgets/dialogs/DeleteConfirm.h"
#include "widgets/dialogs/ExeIsRun.h"
#include "widgets/dialogs/FindNewVer.h"
#include "widgets/dialogs/GroupMaxThree.h"
#include "widgets/dialogs/InportFail.h"
#include "widgets/dialogs/KeyNumberLimit.h"
#include "widgets/dialogs/LeftButtonOnly.h"
#include "widgets/dialogs/LessThree.h"
#include "widgets/dialogs/MakeMacro.h"
#include "widgets/dialogs/MouseOffLine.h"
#include "widgets/dialogs/Progress.h"
#include "widgets/dialogs/QuestiondialogB.h"
#include "widgets/dialogs/RePair.h"
#include "widgets/dialogs/SameMacro.h"
#include "widgets/dialogs/UpDataParam.h"
#include "widgets/dialogs/UpDateWarning.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/firmware/Match.h"
#include "widgets/firmware/UpDateRepair.h"
#include "widgets/keys/FireKey.h"
#include "widgets/keys/GroupKey.h"
#include "widgets/macro/AddDelayTime.h"
#include "widgets/macro/QuestionDialog.h"
#include "widgets/macro/addKey.h"
#include "widgets/sensor/AngleMove.h"
#include "widgets/shell/DialogChange.h"
#include "widgets/shell/DialogMain.h"

#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "TextFit.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>

namespace
{
const char *const LanguageNames[] = { "en", "zh-CN", "zh-TW" };
const int DialogSideMargin = 8;

// The README's promise: a notice shows a folder of up to this many characters whole, and
// as many of a longer one. Its figure, not the program's constant, which must keep it.
const int ReadmeWholeFolder = 60;

// The repair dialog's lines that name the config folder.
bool isRepairLine(const QString &key)
{
    return key == QLatin1String("DialogUpgradeRecordRefused")
        || key == QLatin1String("DialogRepairRecordKept") || key == QLatin1String("DialogUpgradeRecordKept")
        || key == QLatin1String("DialogUpgradeDoneRecordKept")
        || key == QLatin1String("DialogRepairRecordKeptMouseLeft");
}

// The config folder the repair dialog names, of the row's length: the program's own names
// under a config home of the rest ("short": /srv).
QString recordFolder(const QString &row, const QString &folder)
{
    const QString own = QStringLiteral("/Software/VARNDEL Driver/VARNDEL Driver");
    if (row == QLatin1String("short"))
        return QStringLiteral("/srv") + own;
    const int length = row == QLatin1String("59") ? 59 : folder.size();
    // "/home/" + a name + "/.config".
    const QString name
        = QStringLiteral("alexandr.petrovich.smirnov.of.the.office.laptop.synced.every.night."
                         "from.the.backup.drive.of.2024.and.the.one.of.2025.kept.in.the.drawer."
                         "of.the.desk.in.the.hall");
    return QStringLiteral("/home/") + name.left(length - own.size() - 14) + QStringLiteral("/.config") + own;
}
// No control of a dialog sits on its picture's rim.
const int DialogEdgeMargin = 4;

// The configuration window's pages, by the navigation button that shows each.
struct PageButton
{
    const char *screen;
    const char *button;
};
const PageButton Pages[] = { { "home", "PreButton" }, { "keys-shape0", "ButtonMain" },
    { "keys-shape1", "ButtonMain" }, { "sensor", "SensorButton" },
    { "advanced", "Advanced" }, { "lighting", "LightsButton" }, { "macro", "MacroButton" },
    { "settings", "FormSetting" } };

// Every shipped model, each through the receiver of the default scenario that reaches
// it, and a mouse asleep behind its receiver as the user opens it.
struct Model {
    const char *name;
    const char *path;
    const char *mouse;
    bool online;
};
const Model Models[] = { { "model1", "sim:receiver4:0", "mouse1", true },
    { "model2", "sim:receiver1:2", "mouse2", true }, { "model3", "sim:receiver2:3", "mouse3", true },
    { "model2-asleep", "sim:receiver1:2", "mouse2", false } };

using Build = std::function<QWidget *(QWidget *parent)>;

template <typename T> Build plain()
{
    return [](QWidget *parent) -> QWidget * { return new T(parent); };
}

// The dialogs, each in the states a user meets that change its texts.
QList<QPair<QString, Build>> dialogList()
{
    auto repair = [](std::function<void(UpDateRepair *)> state) -> Build {
        return [state](QWidget *parent) -> QWidget * {
            auto *d = new UpDateRepair(parent);
            d->ResetUi();
            state(d);
            return d;
        };
    };
    // The import's refusal, for each reason it gives.
    auto importFail = [](int result) -> Build {
        return [result](QWidget *parent) -> QWidget * {
            importResult = result;
            return new InportFail(parent);
        };
    };
    return {
        { "notice-contain-reset", plain<ContainReset>() },
        { "notice-delete-confirm", plain<DeleteConfirm>() },
        { "notice-exe-is-run", plain<ExeIsRun>() },
        { "notice-no-lock-place",
            [](QWidget *parent) -> QWidget * {
                auto *d = new ExeIsRun(parent);
                d->ShowNoLockPlace({ QStringLiteral("/home/alexander/.local/share/VARNDEL Driver"), EACCES });
                return d;
            } },
        { "notice-no-lock-in-runtime",
            [](QWidget *parent) -> QWidget * {
                auto *d = new ExeIsRun(parent);
                d->ShowNoLockPlace({ QStringLiteral("/run/user/1000"), ENOLCK, true });
                return d;
            } },
        { "notice-no-lock-in-private-folder",
            [](QWidget *parent) -> QWidget * {
                auto *d = new ExeIsRun(parent);
                d->ShowNoLockPlace({ QStringLiteral("/tmp/varndel-driver-1000"), EPERM, true,
                    SingleInstance::Refusal::Fault::FolderAnotherUsers, true });
                return d;
            } },
        { "notice-new-firmware", plain<FindNewVer>() },
        { "notice-group-max-three", plain<GroupMaxThree>() },
        { "notice-import-fail", importFail(1) },
        { "notice-import-mismatch", importFail(2) },
        { "notice-import-switched", importFail(ImportMouseSwitched) },
        { "notice-key-number-limit", plain<KeyNumberLimit>() },
        { "notice-left-button-only", plain<LeftButtonOnly>() },
        { "notice-less-three", plain<LessThree>() },
        { "notice-make-macro", plain<MakeMacro>() },
        { "notice-mouse-offline", plain<MouseOffLine>() },
        { "notice-pair-again", plain<RePair>() },
        { "notice-same-macro", plain<SameMacro>() },
        { "notice-identical-devices", plain<QuestiondialogB>() },
        // The firmware gate's notice: the mouse needs its image over the cable.
        { "notice-wired-mode",
            [](QWidget *parent) -> QWidget * {
                auto *d = new UpDateWarning(parent);
                d->SetWarningText(wiredModeText);
                return d;
            } },
        { "notice-language-not-saved",
            [](QWidget *parent) -> QWidget * {
                auto *d = new UpDateWarning(parent);
                d->SetWarningText(
                    languageText(LanguageTables::Settings, QStringLiteral("DialogLanguageNotSaved")));
                return d;
            } },
        { "notice-autostart-not-saved",
            [](QWidget *parent) -> QWidget * {
                auto *d = new UpDateWarning(parent);
                d->SetWarningText(
                    languageText(LanguageTables::Settings, QStringLiteral("DialogAutoStartNotSaved")));
                return d;
            } },
        { "wait-settings", plain<UpDataParam>() },
        { "progress", plain<Progress>() },
        { "rapid-fire", plain<FireKey>() },
        { "combination", plain<GroupKey>() },
        { "macro-rename",
            [](QWidget *parent) -> QWidget * {
                auto *d = new QuestionDialog(parent);
                d->SetQuestionText(1);
                return d;
            } },
        { "macro-delay", plain<AddDelayTime>() },
        { "macro-key", plain<addKey>() },
        { "pairing", plain<Match>() },
        { "firmware-ready", repair([](UpDateRepair *d) { d->ShowReadyState(); }) },
        { "firmware-running", repair([](UpDateRepair *d) {
             d->ShowRunningState();
             emit PostMsg::Instance()->SigProgress(50, 0);
         }) },
        { "firmware-success", repair([](UpDateRepair *d) {
             d->ShowRunningState();
             emit PostMsg::Instance()->SigProgress(100, 2);
         }) },
        { "firmware-failure", repair([](UpDateRepair *d) {
             d->ShowRunningState();
             emit PostMsg::Instance()->SigProgress(0, 1);
         }) },
        // The results that name the config folder (this test's own, of some 90 characters).
        { "firmware-record-refused", repair([](UpDateRepair *d) {
             d->ShowRunningState();
             emit PostMsg::Instance()->SigProgress(0, PhaseRecordRefused);
         }) },
        { "firmware-record-kept", repair([](UpDateRepair *d) {
             d->ShowRunningState();
             emit PostMsg::Instance()->SigProgress(0, PhaseRecordKept);
         }) },
        { "colour",
            [](QWidget *parent) -> QWidget * {
                auto *d = new QColorDialog(parent);
                d->setOption(QColorDialog::DontUseNativeDialog);
                return d;
            } },
        { "file-open",
            [](QWidget *parent) -> QWidget * {
                auto *d = new QFileDialog(parent);
                d->setOption(QFileDialog::DontUseNativeDialog);
                d->setAcceptMode(QFileDialog::AcceptOpen);
                d->setDirectory(QDir::tempPath());
                return d;
            } },
    };
}

// Dialogs opened by the program's own flow: a click on a page's button, the dialog looked
// at while it waits for the user, then dismissed.
struct Flow {
    const char *screen;
    const char *pageButton;
    const char *button;
    const char *dialogClass;
};
const Flow Flows[] = { { "macro-new", "MacroButton", "NewHong", "QuestionDialog" },
    { "notice-reset-question", "FormSetting", "Reset", "ContainReset" } };

// Qt's own dialogs are laid out by Qt, whose texts fit by construction; they are here
// for their language, not their geometry.
bool ownDialog(const QString &screen) { return screen == "colour" || screen.startsWith("file-"); }

// Every cause the no-lock notice gives, each with a refusal that gives it; the last one
// it has no words of its own for (a FUSE file system whose server went away).
struct LockCause {
    const char *key;
    int error;
    SingleInstance::Refusal::Fault fault;
};
const LockCause LockCauses[] = { { "LockCauseDenied", EACCES, SingleInstance::Refusal::Fault::None },
    { "LockCauseReadOnly", EROFS, SingleInstance::Refusal::Fault::None },
    { "LockCauseNotAFolder", ENOTDIR, SingleInstance::Refusal::Fault::None },
    { "LockCauseMissing", ENOENT, SingleInstance::Refusal::Fault::None },
    { "LockCauseTooLong", ENAMETOOLONG, SingleInstance::Refusal::Fault::None },
    { "LockCauseFull", ENOSPC, SingleInstance::Refusal::Fault::None },
    { "LockCauseNoLocks", ENOLCK, SingleInstance::Refusal::Fault::None },
    { "LockCauseLink", ELOOP, SingleInstance::Refusal::Fault::None },
    { "LockCauseNotAFile", EEXIST, SingleInstance::Refusal::Fault::None },
    { "LockCauseFolderLink", ELOOP, SingleInstance::Refusal::Fault::FolderALink },
    { "LockCauseAnotherUsers", EPERM, SingleInstance::Refusal::Fault::FolderAnotherUsers },
    { "LockCauseOpenToOthers", EPERM, SingleInstance::Refusal::Fault::FolderOpenToOthers },
    { "LockCauseOther", ENOTCONN, SingleInstance::Refusal::Fault::None } };
} // namespace

class TestGallery : public QObject
{
    Q_OBJECT

    DialogMain *top = nullptr;
    ModalButler *butler = nullptr;
    QTemporaryDir *bin = nullptr;

    // As the user does it: the language list of the device list, which the settings
    // page's list follows.
    void chooseLanguage(int language)
    {
        auto *list = top->findChild<DialogChange *>()->findChild<QComboBox *>("comboBox");
        list->setCurrentIndex(language);
        emit list->activated(language);
        QCOMPARE(languageIndex, language);
        // Whatever the switch posted has arrived, as it has before the user looks again.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Saves the picture and checks the texts of a shown window.
    void look(QWidget *window, const QString &screen, int language, bool checkTexts = true)
    {
        QCoreApplication::processEvents();
        const QString folder
            = AppDir() + "/../" + qEnvironmentVariable("VARNDEL_GALLERY_FOLDER", "screenshots");
        QDir().mkpath(folder);
        QVERIFY(window->grab().save(
            folder + QStringLiteral("/gallery-%1-%2.png").arg(screen, LanguageNames[language])));
        if (!checkTexts)
            return;
        // Drawn with the program's own fonts, whatever else the machine holds.
        // A dialog's texts keep clear of its sides, as its picture's rim does.
        QStringList faults = textFaults(window, window == top ? 0 : DialogSideMargin)
            + styleFrameFaults(window) + ruleFaults(window)
            + foreignFontFaults(window,
                { ProgramFonts::familyFor(QStringLiteral("微软雅黑")),
                    ProgramFonts::familyFor(QStringLiteral("Arial")) },
                ProgramFonts::familyFor(QStringLiteral("微软雅黑")));
        if (window != top)
            faults += edgeFaults(window, DialogEdgeMargin);
        faults += contrastFaults(window) + orphanIconFaults(window) + besideFaults(window);
        if (window == top)
            faults += popupFaults(window);
        const QString corner = lightCornerFault(window);
        if (!corner.isEmpty())
            faults << corner;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  ")).prepend(QStringLiteral("\n  "))));
    }

    int openModel = -1;

    // The model's receiver alone plugged, its tile clicked as a user opens the device.
    void openDevice(int model = 0)
    {
        auto *stack = top->findChild<QStackedWidget *>("stackedWidgetMain");
        if (openModel == model && stack->currentIndex() == 1)
            return;
        if (stack->currentIndex() == 1)
            backToTheList(top, 1);
        if (QTest::currentTestFailed())
            return;
        const Model &m = Models[model];
        for (const Model &other : Models)
            if (QLatin1String(other.path) != QLatin1String(m.path))
                SimulationControl::unplug(other.path);
        SimulationControl::setOnline(m.mouse, m.online);
        SimulationControl::plug(m.path);
        WAIT_VERIFY2(tileOf(m.path) && tileButtons.size() == 1,
            qPrintable(QStringLiteral("no tile of %1").arg(m.path)));
        butler->seen.clear();
        QTest::mouseClick(tileOf(m.path), Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(
            stack->currentIndex() == 1, "the tile click never opened the device", 20000);
        WAIT_VERIFY2_WITH_TIMEOUT(
            !m.online || butler->seen.contains("UpDataParam") || butler->seen.contains("MouseOffLine"),
            "the opening never waited for the read", 20000);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        // The battery's answer and the version come by signals of their own, after the
        // read the wait notice waits for: slow on a loaded machine or a sanitizer build.
        WAIT_VERIFY2_WITH_TIMEOUT(headerFault(m).isEmpty(),
            qPrintable(QStringLiteral("the header never showed the opened mouse: ") + headerFault(m)), 20000);
        openModel = model;
    }

    // The header and the versions tell whether the opened mouse answers: one asleep shows
    // the list's off-line mark and the unknown mark for its level and version, never the
    // link and the empty gauge of a mouse that answers. Empty when they do, else what is
    // wrong.
    QString headerFault(const Model &m)
    {
        const QString link = frameChild<QLabel>(top, "label_4")->styleSheet();
        const QString level = frameChild<QLabel>(top, "label_2")->text();
        const QString homeVersion = top->findChild<QLabel *>("MouseValue")->text();
        const QString settingsVersion
            = top->findChild<FormSetting *>()->findChild<QLabel *>("label_7")->text();
        const QString linkPicture = m.online ? "/Dialog/OnLineWifi.png" : "/DialogChange/DisOnline.png";
        if (!link.contains(linkPicture))
            return QStringLiteral("link icon: ") + link;
        if (!QFile::exists(link.section("url(", 1).section(')', 0, 0)))
            return QStringLiteral("no picture: ") + link;
        if (m.online) {
            if (!QRegularExpression("^\\d+%?$").match(level).hasMatch())
                return QStringLiteral("battery: ") + level;
            if (!homeVersion.startsWith('v'))
                return QStringLiteral("home page's mouse version: ") + homeVersion;
        } else if (level != QStringLiteral("--") || homeVersion != QStringLiteral("--")) {
            return QStringLiteral("asleep, battery %1, version %2").arg(level, homeVersion);
        }
        if (settingsVersion != homeVersion)
            return QStringLiteral("settings page's version %1, home page's %2").arg(settingsVersion, homeVersion);
        return {};
    }

    void checkHeader(const Model &m)
    {
        const QString fault = headerFault(m);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Each numbered spot stands on the mouse the picture draws, clear of the others.
    void checkHotspots(int shape)
    {
        const QImage mouse(AppDir() + QStringLiteral("/Picture/Buttoninterface/mouse%1.png").arg(shape));
        QVERIFY(!mouse.isNull());
        // The picture is the spots' parent's centred background.
        const QWidget *area = top->findChild<QWidget *>("Number1")->parentWidget();
        const QPoint offset((area->width() - mouse.width()) / 2, (area->height() - mouse.height()) / 2);
        QList<QRect> spots;
        for (int n = 1; n <= 6; ++n) {
            const QWidget *spot = top->findChild<QWidget *>(QStringLiteral("Number%1").arg(n));
            const QPoint centre = spot->geometry().center() - offset;
            QVERIFY2(mouse.valid(centre) && qAlpha(mouse.pixel(centre)) > 0,
                qPrintable(QStringLiteral("spot %1 at %2,%3 is off the mouse (%4x%5 in %6x%7)")
                               .arg(n)
                               .arg(centre.x())
                               .arg(centre.y())
                               .arg(mouse.width())
                               .arg(mouse.height())
                               .arg(area->width())
                               .arg(area->height())));
            for (const QRect &other : spots)
                QVERIFY2(!other.intersects(spot->geometry()), qPrintable(QStringLiteral("spot %1 overlaps").arg(n)));
            spots << spot->geometry();
        }
    }

    // The macro list's right-click menu, in the colours of the dark skin.
    void lookAtMacroMenu(int language)
    {
        QWidget *list = top->findChild<QWidget *>("listWidgetHong");
        QImage shot;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (QWidget *menu = QApplication::activePopupWidget()) {
                shot = menu->grab().toImage();
                menu->close();
            }
        });
        poll.start(10);
        // Ends with the row: a closer left running would close a later row's menu.
        QTimer closer;
        closer.setSingleShot(true);
        connect(&closer, &QTimer::timeout, [] {
            if (QWidget *menu = QApplication::activePopupWidget())
                menu->close();
        });
        closer.start(5000);
        emit list->customContextMenuRequested(QPoint(2, list->height() - 2));
        QVERIFY2(!shot.isNull(), "no menu opened");
        QVERIFY(shot.save(AppDir() + "/../" + qEnvironmentVariable("VARNDEL_GALLERY_FOLDER", "screenshots")
            + QStringLiteral("/gallery-macro-menu-%1.png").arg(LanguageNames[language])));
        QVERIFY2(qGray(shot.pixel(3, shot.height() / 2)) < 100, "the menu is light on the dark skin");
    }

    static void addLanguageRows(const QString &screen)
    {
        for (int language = 0; language < 3; ++language)
            QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(screen, LanguageNames[language])))
                << screen << language;
    }

private slots:
    void initTestCase()
    {
        Clock::setManual(true);
        butler = new ModalButler;
        QDir(SimulationControl::flashFolder()).removeRecursively();
        SimulationControl::reset();
        SimulationControl::loadDefaultScenario();
        bin = new QTemporaryDir;
        FirmwareImageSearch::SetBinFolder(bin->path());
        butler->answerWaitNoticeOncePagesFilled();
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        WAIT_COMPARE(tileButtons.size(), 1);
    }

    void cleanupTestCase()
    {
        if (top) {
            top->StopForExit();
            WAIT_VERIFY(!workerThread || workerThread->isFinished());
        }
        delete butler;
        FirmwareImageSearch::SetBinFolder(QString());
        delete bin;
    }

    void selectionPage_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("language");
        addLanguageRows("selection");
    }

    void selectionPage()
    {
        QFETCH(QString, screen);
        QFETCH(int, language);
        chooseLanguage(language);
        look(top, screen, language);
    }

    void pages_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("language");
        for (int model = 0; model < int(std::size(Models)); ++model)
            for (const PageButton &page : Pages)
                for (int language = 0; language < 3; ++language)
                    QTest::newRow(
                        qPrintable(QStringLiteral("%1-%2-%3")
                                       .arg(Models[model].name, page.screen, LanguageNames[language])))
                        << model << QString::fromLatin1(page.screen) << language;
    }

    void pages()
    {
        QFETCH(int, model);
        QFETCH(QString, page);
        QFETCH(int, language);
        const QString screen = QStringLiteral("%1-%2").arg(Models[model].name, page);
        openDevice(model);
        if (QTest::currentTestFailed())
            return;
        chooseLanguage(language);
        const char *button = nullptr;
        for (const PageButton &p : Pages)
            if (page == QLatin1String(p.screen))
                button = p.button;
        // The receiver's model picks one of the two mouse shapes the key page draws.
        if (page.startsWith("keys-shape"))
            emit PostMsg::Instance()->SigMouseIndex(page.endsWith('0') ? 0 : 1);
        QTest::mouseClick(top->findChild<QAbstractButton *>(button), Qt::LeftButton);
        // Qt's own translations, switched with the language, leave our pages in theirs.
        QCOMPARE(top->findChild<DialogChange *>()->findChild<QComboBox *>("comboBox")->currentIndex(), language);
        QCOMPARE(top->findChild<QAbstractButton *>("ImportData")->text(),
            languageText(LanguageTables::key, "Import", language));
        if (page.startsWith("keys-shape")) {
            checkHotspots(page.endsWith('0') ? 0 : 1);
            // The second key's row selected, as a user does: the function panel opens on
            // its list.
            QTest::mouseClick(top->findChild<QAbstractButton *>("RightKey"), Qt::LeftButton);
        }
        // The angle's bubble with its widest text.
        if (page == "advanced")
            top->findChild<AngleMove *>()->SetAngleText(AngleMove::angleText(-30));
        look(top, screen, language);
        checkHeader(Models[model]);
        if (page == "macro")
            lookAtMacroMenu(language);
    }

    void flows_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("language");
        for (const Flow &flow : Flows)
            addLanguageRows(flow.screen);
    }

    void flows()
    {
        QFETCH(QString, screen);
        QFETCH(int, language);
        openDevice();
        if (QTest::currentTestFailed())
            return;
        chooseLanguage(language);
        const Flow *flow = nullptr;
        for (const Flow &f : Flows)
            if (screen == QLatin1String(f.screen))
                flow = &f;
        QTest::mouseClick(top->findChild<QAbstractButton *>(flow->pageButton), Qt::LeftButton);
        bool seen = false;
        butler->setAnswer(flow->dialogClass, [&](QWidget *dialog) {
            seen = true;
            look(dialog, screen, language);
            qobject_cast<QDialog *>(dialog)->reject();
        });
        // The page's own button, not one of the same name on a dialog the page holds.
        QAbstractButton *button = nullptr;
        for (QAbstractButton *b : top->findChildren<QAbstractButton *>(flow->button))
            if (b->window() == top && b->isVisible())
                button = b;
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        WAIT_VERIFY2(
            seen, qPrintable(QStringLiteral("%1 did not open a %2").arg(flow->button, flow->dialogClass)));
        butler->setAnswer(
            flow->dialogClass, [](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); });
        WAIT_VERIFY(!QApplication::activeModalWidget());
    }

    // The notices that name a folder, as their callers set them: the storage and link
    // notices, the two reasons no copy can start (a file in the data folder's path; a link
    // at the runtime folder's lock) and the repair dialog's record lines (the config folder
    // the program names), with folders short and long (the 120 characters' last name longer
    // than half of what fits of it in some) and one whose last name is longer than a line,
    // in the program's font, in another the machine has, and on a label given a margin: the
    // whole message fits, the folder shortened in its middle only as much as the label
    // needs, its last name whole where it fits, the words around it never, and OK below it
    // inside the notice. Each notice grows by whole lines to show a folder of up to 60
    // characters whole, a typical data folder under a home of 20 (unless a name of it is
    // wider than a line), and as many of a longer one, and by no line more.
    void noticesNamingAFolder_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("font"); // empty: the label's own
        QTest::addColumn<int>("margin"); // the label's
        const QPair<const char *, QString> folders[] = {
            { "short", QStringLiteral("/srv/VARNDEL") },
            { "37", QStringLiteral("/run/user/1000/varndel/a-looping-link") },
            // The temporary folder's folder of the user's own, of the longest user id.
            { "private", QStringLiteral("/tmp/varndel-driver-4294967294") },
            { "54", QStringLiteral("/home/alexander/.local/share/VARNDEL Driver/Simulation") },
            { "55", QStringLiteral("/home/alexandra.petrovna.sm/.local/share/VARNDEL Driver") },
            { "59", QString() },
            { "60", QStringLiteral("/home/alexandr.petrov/.local/share/VARNDEL Driver/Simulation") },
            { "61", QStringLiteral("/home/alexandra.petrov/.local/share/VARNDEL Driver/Simulation") },
            // A name no line holds, with no space or hyphen to wrap at.
            { "60-wide-name",
                QStringLiteral("/srv/Alexandr_Petrovich_Smirnov_Office_Laptop/VARNDEL Driver") },
            { "120",
                QStringLiteral("/media/alexandr.p/Backup Drive of 2024-06-01/Home Folder of Alexander "
                               "Petrovich/.local/share/VARNDEL/Simulated Mice Data") },
            { "200",
                QStringLiteral("/media/alexander.petrovich/Backup Drive of 2024-06-01/Synced Folders of the "
                               "Office Laptop/Home Folder of Alexander Petrovich/Settings of all the Desktop "
                               "Programs/.local/share/VARNDEL Driver/Simulation") },
            { "long-last-name",
                QStringLiteral("/home/alexander/.local/share/VARNDEL Driver/"
                               "Simulation_of_the_office_laptop_synced_from_the_backup_drive_every_night") },
        };
        const char *const notices[] = { "DialogStorageRefused", "DialogStorageNotKept", "DialogCacheKept",
            "DialogMacroFolderLink", "DialogUpgradeRecordRefused", "DialogRepairRecordKept",
            "DialogUpgradeRecordKept", "DialogUpgradeDoneRecordKept", "DialogRepairRecordKeptMouseLeft",
            "NoLockPlace", "NoLockInRuntime", "NoLockInPrivateFolder" };
        const struct {
            const char *font;
            int margin;
            const char *suffix;
        } variants[] = { { "", 0, "" }, { "DejaVu Serif", 0, "-other-font" }, { "", 4, "-margin" } };
        for (const auto &variant : variants)
            for (const char *notice : notices)
                for (const auto &row : folders) {
                    const bool repair = isRepairLine(QLatin1String(notice));
                    // The 37 characters are a runtime folder's, the 59 a config folder's.
                    if (QLatin1String(row.first) == "37" && QLatin1String(notice) != "NoLockInRuntime")
                        continue;
                    // That notice names no other folder.
                    if ((QLatin1String(row.first) == "private")
                        != (QLatin1String(notice) == "NoLockInPrivateFolder"))
                        continue;
                    if (QLatin1String(row.first) == "59" && !repair)
                        continue;
                    // The record folder always ends in the program's own names, which leave
                    // no room for a name wider than a line in 60 characters.
                    if ((QLatin1String(row.first) == "long-last-name"
                            || QLatin1String(row.first) == "60-wide-name")
                        && repair)
                        continue;
                    // The config folder the repair dialog names ends in the program's own names.
                    const QString folder
                        = repair ? recordFolder(QLatin1String(row.first), row.second) : row.second;
                    // A margin moves the room's every side: the long folders show it.
                    if (variant.margin && folder.size() < ReadmeWholeFolder)
                        continue;
                    for (int language = 0; language < 3; ++language) {
                        const QString screen = QStringLiteral("notice-%1-%2%3")
                                                   .arg(QLatin1String(notice), QLatin1String(row.first),
                                                       QLatin1String(variant.suffix));
                        QTest::newRow(
                            qPrintable(QStringLiteral("%1-%2").arg(screen, LanguageNames[language])))
                            << screen << language << QString::fromLatin1(notice) << folder
                            << QString::fromLatin1(variant.font) << variant.margin;
                    }
                }
    }
    void noticesNamingAFolder()
    {
        QFETCH(QString, screen);
        QFETCH(int, language);
        QFETCH(QString, key);
        QFETCH(QString, folder);
        QFETCH(QString, font);
        QFETCH(int, margin);
        if (!font.isEmpty() && !QFontDatabase().families().contains(font))
            QSKIP(qPrintable(font + " is not on this machine"));
        chooseLanguage(language);
        const bool repair = isRepairLine(key);
        const bool noLock = key.startsWith(QLatin1String("NoLock"));
        QString text = languageText(repair ? LanguageTables::update
                : noLock                   ? LanguageTables::home
                : key == "DialogMacroFolderLink" ? LanguageTables::macro
                                                 : LanguageTables::infoTips,
            key, language);
        const bool inPrivateFolder = key == "NoLockInPrivateFolder";
        const bool inRuntime = key == "NoLockInRuntime" || inPrivateFolder;
        // Each as its caller sets it: the storage and link notices through UpDateWarning,
        // the no-lock notice through its own, the repair dialog's results on its message
        // line as the run's end sets them.
        std::unique_ptr<QDialog> dialog;
        QLabel *label = nullptr;
        QList<QWidget *> buttons;
        if (repair) {
            auto *d = new UpDateRepair(top);
            dialog.reset(d);
            d->ResetUi();
            d->ShowRunningState();
            label = d->findChild<QLabel *>("ToolText_2");
            buttons << d->findChild<QWidget *>("NewHong_2");
        } else if (noLock) {
            dialog = std::make_unique<ExeIsRun>(top);
            label = dialog->findChild<QLabel *>("label");
            buttons << dialog->findChild<QWidget *>("NewHong");
        } else {
            dialog = std::make_unique<UpDateWarning>(top);
            label = dialog->findChild<QLabel *>("label");
            buttons << dialog->findChild<QWidget *>("NewHong");
        }
        if (!font.isEmpty())
            label->setFont(QFont(font, 10));
        label->setMargin(margin);
        // The no-lock notice with the widest of its causes in this language and font.
        SingleInstance::Refusal lockRefusal { folder, 0, inRuntime, SingleInstance::Refusal::Fault::None,
            inPrivateFolder };
        if (noLock) {
            QString widest;
            for (const LockCause &cause : LockCauses) {
                QString causeText = languageText(LanguageTables::home, cause.key, language);
                causeText.replace("%1", QString::fromLatin1(strerrorname_np(cause.error)))
                    .replace("%2", QString::fromLocal8Bit(std::strerror(cause.error)));
                if (widest.isNull()
                    || label->fontMetrics().horizontalAdvance(causeText)
                        > label->fontMetrics().horizontalAdvance(widest)) {
                    widest = causeText;
                    lockRefusal.error = cause.error;
                    lockRefusal.fault = cause.fault;
                }
            }
            text.replace("%2", widest);
        }
        const int firstHeight = dialog->height();
        const QString configHome = folder.section(QStringLiteral("/Software/"), 0, 0);
        if (repair) {
            // The dialog names the config folder it finds: this row's, for the moment.
            const QByteArray before = qgetenv("XDG_CONFIG_HOME");
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
            const bool named = FirmwareRegistry::Folder() == folder;
            const QMap<QString, int> phases { { "DialogUpgradeRecordRefused", PhaseRecordRefused },
                { "DialogRepairRecordKept", PhaseRecordKept },
                { "DialogUpgradeRecordKept", PhaseUpdateRecordKept },
                { "DialogUpgradeDoneRecordKept", PhaseUpdatedRecordKept },
                { "DialogRepairRecordKeptMouseLeft", PhaseRepairRecordKeptMouseLeft } };
            emit PostMsg::Instance()->SigProgress(0, phases.value(key));
            qputenv("XDG_CONFIG_HOME", before);
            QVERIFY2(named, qPrintable(FirmwareRegistry::Folder() + " is not " + folder));
        } else if (noLock) {
            static_cast<ExeIsRun *>(dialog.get())->ShowNoLockPlace(lockRefusal);
        } else {
            static_cast<UpDateWarning *>(dialog.get())->SetWarningText(text, folder);
        }
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Another font is foreign by design: its texts are read for fit alone.
        look(dialog.get(), screen, language, font.isEmpty());
        if (!font.isEmpty()) {
            const QStringList faults = textFaults(dialog.get(), DialogSideMargin);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        }
        const QString fault = folderTextFault(label, text, folder);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        for (QWidget *button : buttons) {
            const QRect at(button->mapTo(dialog.get(), QPoint()), button->size());
            QVERIFY2(button->isVisible() && dialog->rect().contains(at)
                    && at.top() >= label->mapTo(dialog.get(), QPoint(0, label->height())).y(),
                qPrintable(QStringLiteral("%1 at %2,%3 is not below the message in the %4x%5 notice")
                               .arg(button->objectName())
                               .arg(at.x())
                               .arg(at.y())
                               .arg(dialog->width())
                               .arg(dialog->height())));
        }
        // Up to the README's 60 characters whole, in every language and font, unless one of
        // its names, where it has no space or hyphen to wrap at, is wider than a line: then
        // what the most lines show. Of a longer folder as many, or, where its last name is
        // wider than a line, what the most lines show: the kept end of that name, glued to
        // "…" and to the words after it, is one piece a line must hold.
        const int line = label->fontMetrics().lineSpacing();
        const int grownLines = (dialog->height() - firstHeight) / line;
        QCOMPARE(dialog->height() - firstHeight, grownLines * line);
        const QString read = asRead(label->text());
        const int shownOfFolder = read.size() - text.arg(QString()).size();
        auto shownAtMost = [&] {
            const QSize grown = label->size();
            const QString shown = label->text();
            label->resize(grown.width(), grown.height() + (MostAddedLines - grownLines) * line);
            setTextWithFolder(label, text, folder);
            const QString most = label->text();
            label->resize(grown);
            label->setText(shown);
            return most;
        };
        const int lineWidth = labelTextRoom(label).width();
        const QString lastName = folder.mid(folder.lastIndexOf(QLatin1Char('/')));
        const bool lastNameWiderThanLine = label->fontMetrics().horizontalAdvance(lastName) > lineWidth;
        bool aNameWiderThanLine = false;
        for (const QString &piece : folder.split(QRegularExpression(QStringLiteral("[/ -]"))))
            aNameWiderThanLine
                = aNameWiderThanLine || label->fontMetrics().horizontalAdvance(piece) > lineWidth;
        if (screen.contains(QLatin1String("wide-name")))
            QVERIFY2(aNameWiderThanLine, "the row's name fits a line");
        QVERIFY2(read == text.arg(folder)
                || (folder.size() <= ReadmeWholeFolder ? aNameWiderThanLine && label->text() == shownAtMost()
                                                       : shownOfFolder >= ReadmeWholeFolder
                            || (lastNameWiderThanLine && label->text() == shownAtMost())),
            qPrintable(QStringLiteral("%1 characters of the folder show in \"%2\", %3 lines added")
                           .arg(shownOfFolder)
                           .arg(read)
                           .arg(grownLines)));
        // One line less would not do.
        if (grownLines > 0) {
            const QString shown = label->text();
            label->resize(label->width(), label->height() - line);
            setTextWithFolder(label, text, folder);
            const bool enough = label->text() == shown && textFitsLabel(label, shown);
            label->resize(label->width(), label->height() + line);
            setTextWithFolder(label, text, folder);
            QCOMPARE(label->text(), shown);
            QVERIFY2(!enough,
                qPrintable(QStringLiteral("grown by %1 lines, one more than shows \"%2\"")
                               .arg(grownLines)
                               .arg(asRead(shown))));
        }
    }

    void dialogs_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("language");
        for (const auto &dialog : dialogList())
            addLanguageRows(dialog.first);
    }

    // Each dialog made as its page makes it, over the configuration window, in the
    // language chosen before it opens.
    void dialogs()
    {
        QFETCH(QString, screen);
        QFETCH(int, language);
        chooseLanguage(language);
        Build build;
        for (const auto &dialog : dialogList())
            if (dialog.first == screen)
                build = dialog.second;
        std::unique_ptr<QWidget> dialog(build(top));
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        look(dialog.get(), screen, language, !ownDialog(screen));
        if (screen == "colour")
            QCOMPARE(dialog->windowTitle() == QLatin1String("Select Color"), language == 0);
        dialog->hide();
    }
};

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
