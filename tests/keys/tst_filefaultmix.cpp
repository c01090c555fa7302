// File faults put in the way of the macro page's file commands and of the key page's
// settings export and import, on a seed: after each round every file is its old or its
// new whole contents, a command that could not write was told and changed nothing, on
// disk or in the mouse (a delete's keys excepted, which let the macro go first), and
// the macro page lists what the folder holds.
#include "../macro/MacroPageFixture.h"
#include "KeyPageActionsFixture.h"
#include "MixRun.h"
#include "WaitUntil.h"
#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/macro/MacroExportFile.h"
#include "widgets/macro/Macro.h"

#include <QDialog>
#include <QListWidget>
#include <QMap>
#include <QRandomGenerator>
#include <QSpinBox>

namespace
{
// The order carries meaning: the entries up to BindMacro are the macro commands, and the test
// picks out those that work on the macro folder by comparing with BindMacro. ActionCount bounds
// both the random draw and ActionNames, whose texts must stay in the same order.
enum Action {
    NewMacro,
    SaveMacro,
    RenameMacro,
    DeleteMacro,
    ExportMacro,
    ImportMacro,
    BindMacro,
    ExportSettings,
    ImportSettings,
    ActionCount
};
const char *const ActionNames[ActionCount] = { "new macro", "save", "rename", "delete", "export macro",
    "import macro", "bind", "export settings", "import settings" };
// Key numbers a bind may pick, all within the twelve rows of the page. The draw below uses
// bounded(4), so it has to follow the length of this list.
const int BindKeys[] = { 2, 3, 5, 7 };

// A fault is drawn freely and then turned into NoFault where it could not hinder the chosen
// command.
enum Fault {
    NoFault,
    FolderIsAFile, // a file stands where the macro folder was
    TargetIsAFolder, // a folder stands where the command's file goes or is read from
    TargetFolderIsAFile, // an export's folder is a file; an import's file is cut short
    FaultCount
};
const char *const FaultNames[FaultCount]
    = { "no fault", "folder is a file", "target is a folder", "target's folder is a file, or cut short" };

// Gives a marker instead of bytes when the path is missing, is a folder or cannot be opened. That
// keeps an absent file distinct from an empty one when the contents before and after a command are
// compared.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // write() returns the number of bytes taken or -1, so a short or failed write both give false.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file of the folder and its bytes.
QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden entries and folders are listed too, so a leftover temporary file makes the map differ
    // from the one taken before. A missing folder gives an empty map.
    const QStringList entries
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        files.insert(entry, readBytes(folder + QLatin1Char('/') + entry));
    return files;
}

// Puts something in the place of a path and gives the place back as it was.
class InTheWay
{
public:
    // A folder, or a file of the given bytes, at path; what stood there waits beside it.
    bool put(const QString &path, bool folder, const QByteArray &bytes = "in the way")
    {
        // The path is remembered for undo(), which the caller must call itself, as nothing is put
        // back on destruction.
        m_path = path;
        m_aside = path + QStringLiteral(".aside");
        m_moved = QFileInfo::exists(path);
        // The file rename is tried first and the directory rename second, so one call serves for a
        // macro file and for the whole macro folder.
        if (m_moved && !QFile::rename(path, m_aside) && !QDir().rename(path, m_aside))
            return false;
        // The folder is given a subfolder, so it is not empty and a plain directory removal cannot
        // clear it away.
        return folder ? QDir().mkpath(path + QStringLiteral("/in the way")) : writeBytes(path, bytes);
    }
    bool undo()
    {
        // With nothing put, or after an earlier undo, there is nothing to do and that counts as
        // success. The test can therefore call undo() in rounds without a fault.
        if (m_path.isEmpty())
            return true;
        const QFileInfo there(m_path);
        // Whatever stands there now is removed: a folder with its contents, or a file. Nothing
        // being there is fine too, since the command may have removed the obstacle.
        bool ok
            = there.isDir() ? QDir(m_path).removeRecursively() : (!there.exists() || QFile::remove(m_path));
        // The rename stands left of "&& ok", so the original is moved back even when removing the
        // obstacle failed, and the failure is still returned.
        if (m_moved)
            ok = (QFile::rename(m_aside, m_path) || QDir().rename(m_aside, m_path)) && ok;
        m_path.clear();
        return ok;
    }

private:
    QString m_path;
    QString m_aside;
    bool m_moved = false;
};
} // namespace

class TestFileFaultMix : public KeyPageActionsFixture
{
    Q_OBJECT

    Macro *macroPage = nullptr;
    // True once bindAndRead() has begun, which tells cleanup() that the settings image must be
    // released.
    bool bound = false;

    // The condition polled while events run. Each poll first asks again for lost reads, then wants
    // an idle library, a finished read of the opened device, the right profile and no answer
    // outstanding.
    static bool imageSettled()
    {
        SettingsImage::askAgainForLostReads();
        return SimulationControl::libraryIdle() && SettingsImage::holdsReadOfOpenedDevice()
            && !SettingsImage::holdsOtherProfile() && !SettingsImage::awaitsAnswers();
    }

    bool bindAndRead()
    {
        // Set before anything can fail, so cleanup() releases the image after a partial bind as
        // well.
        bound = true;
        DeviceAllInfo opened;
        opened.path = QString::fromLatin1(receiverPath);
        OpenedDevice::select(opened);
        if (!SettingsImage::bind(receiverPath, opened, DeviceDataCallback))
            return false;
        SettingsImage::requestFullRead();
        // The request is answered through events, so the image counts as read only once
        // imageSettled() holds.
        return runEventsUntilQuiet(imageSettled);
    }

    // Empty when no macro is selected, which callers test for before they act on a macro.
    QString currentMacro() const
    {
        const QListWidgetItem *item = macroPage->listWidgetHong->currentItem();
        return item ? item->text() : QString();
    }

    // The macro page lists the folder's macros, and shows the file of the one selected
    // while it has no edit to save.
    QString pageDiffersFromDisk() const
    {
        // Returns an empty string when page and folder agree, otherwise a sentence for the failure
        // message. The names are compared first, then the steps of the selected macro.
        QStringList listed;
        for (int row = 0; row < macroPage->listWidgetHong->count(); ++row)
            listed << macroPage->listWidgetHong->item(row)->text();
        QStringList onDisk = MacroFolder::listMacroNames(MacroFolder::path());
        // Both lists are sorted the same way, so only the set of names counts and not the order on
        // the page.
        listed.sort(Qt::CaseInsensitive);
        onDisk.sort(Qt::CaseInsensitive);
        if (listed != onDisk)
            return QStringLiteral("listed %1, on disk %2").arg(listed.join(','), onDisk.join(','));
        const QString name = currentMacro();
        // An enabled Save button means an unsaved edit, as after a save that failed, and then the
        // page may differ from its file.
        if (name.isEmpty() || macroPage->findChild<QAbstractButton *>("Save")->isEnabled())
            return QString();
        const std::optional<MacroFile::Contents> file = MacroFile::load(name, MacroFolder::path());
        if (!file || file->steps != macroPage->StepsFromList())
            return QStringLiteral("the steps of %1 are not its file's").arg(name);
        return QString();
    }

private slots:
    void initTestCase() { setUpCase(); }
    void init()
    {
        // Runs before the macro page is built, so the Jump and Run files are already in the
        // folder.
        setUp();
        macroPage = new Macro;
        macroPage->show();
        QVERIFY(QTest::qWaitForWindowExposed(macroPage));
    }
    void cleanup()
    {
        delete macroPage;
        macroPage = nullptr;
        // Reads and clears the flag in one step, so the next test starts unbound. After the
        // release the server is started again with the arguments setUpCase() used, ready for
        // another test.
        if (std::exchange(bound, false)) {
            SettingsImage::release();
            QVERIFY(UsbServerC_Start(receiverPath.constData(), receiverPath.constData(), nullptr));
        }
        tearDown();
    }

    void fileFaultsMixedWithCommands()
    {
        // A failed run is replayed with FILEFAULT_SEED set to the seed it printed.
        QByteArray log;
        MixRun mix("FILEFAULT_SEED", log);
        // A check that fails inside MixRun can only leave MixRun's own code, so the test has to
        // ask whether it has already failed.
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();
        log += ':';

        {
            FlashDataMap fitted = stored();
            // setUp() stored a nearly all-zero image. It is fitted to the ranges before the first
            // read, so the rounds start from values within them.
            fitToRanges(fitted);
            QVERIFY(SimulationControl::setStoredImage(MouseId.toLatin1(), fitted));
        }
        QVERIFY(bindAndRead());
        QTemporaryDir outside;
        // Only the two exports go to "out". Replacing that folder by a file therefore blocks them
        // and leaves the import files, which lie beside it, alone.
        QVERIFY(QDir().mkpath(outside.filePath("out")));
        const QString macroExport = outside.filePath("out/macro.ini");
        const QString macroImport = outside.filePath("import.ini");
        const QString settingsExport = outside.filePath("out/settings.bin");
        const QString settingsImport = outside.filePath("settings.bin");

        for (mix.startRounds(30000, 60); mix.nextRound();) {
            // Each choice in a round is drawn from the seeded generator, so the order of draws is
            // part of what a seed means. Adding or moving a draw makes an old seed replay a
            // different run.
            const Action action = Action(random.bounded(int(ActionCount)));
            Fault fault = Fault(random.bounded(int(FaultCount)));
            // ExportMacro lies below BindMacro in the enum but writes outside the folder, so it is
            // taken out by name.
            const bool touchesFolder = action <= BindMacro && action != ExportMacro;
            // A folder that is gone holds no file to delete: the delete is done.
            if ((fault == FolderIsAFile && (!touchesFolder || action == DeleteMacro))
                || (fault == TargetFolderIsAFile && touchesFolder))
                fault = NoFault;
            // Named after the round, M7 in round 7, so new, renamed and imported macros do not
            // meet a name from an earlier round.
            const QString name = QStringLiteral("M%1").arg(mix.round());
            log += QStringLiteral(" %1 (%2) on %3;")
                       .arg(ActionNames[action], FaultNames[fault], currentMacro())
                       .toUtf8();

            // Whatever the command needs before it: a macro to act on, files to import.
            const bool needsMacro = action == SaveMacro || action == RenameMacro || action == DeleteMacro
                || action == ExportMacro || action == BindMacro;
            if (needsMacro && currentMacro().isEmpty()) {
                // With no macro left there is nothing to act on, and the round is skipped.
                // Otherwise the first in the list is selected.
                if (macroPage->listWidgetHong->count() == 0)
                    continue;
                MacroPageFixture::clickMacro(*macroPage, macroPage->listWidgetHong->item(0)->text());
            }
            if (action == ImportMacro)
                QVERIFY(MacroExportFile::write(macroImport, name, 1 + random.bounded(5),
                    { { "A", MacroStep::Press }, { "20ms", MacroStep::Press },
                        { "A", MacroStep::Release } }));
            FlashDataMap imported = stored();
            // The key page's macro list, as a switch to that page lists it before the fault.
            if (action == BindMacro)
                emit PostMsg::Instance()->SigAddMacroButton();
            if (action == ImportSettings) {
                // Gives 1 to 8. The rest of the file equals what the mouse holds, so the debounce
                // time is the one field an import can change.
                imported.debounceMs = uint8_t(1 + random.bounded(8));
                QVERIFY(SettingsFile::write(settingsImport, imported, QStringLiteral("3395")));
            }
            // The new count never equals the old one: 3 becomes 4 or 5, and 9 becomes 1 or 2,
            // since 9 % 9 is 0.
            if (action == SaveMacro) {
                // Another count than the one shown, so there is an edit to save.
                macroPage->NumberEdit->setValue(macroPage->NumberEdit->value() % 9 + 1 + random.bounded(2));
                // With the button disabled the click would do nothing and the round would prove
                // nothing.
                QVERIFY2(macroPage->findChild<QAbstractButton *>("Save")->isEnabled(), log.constData());
            }

            // Taken after the preparation and before the fault, so the comparisons below see only
            // what the command did.
            const QMap<QString, QByteArray> macrosBefore = folderBytes(MacroFolder::path());
            const QByteArray macroExportBefore = readBytes(macroExport);
            const QByteArray settingsExportBefore = readBytes(settingsExport);
            const FlashDataMap storedBefore = stored();
            // Kept because a rename or a delete changes the selection, while the later checks
            // still need the macro acted on.
            const QString selected = currentMacro();

            InTheWay inTheWay;
            bool placed = true;
            if (fault == FolderIsAFile) {
                // The whole macro folder is moved aside with its files, and undo() brings it back.
                placed = inTheWay.put(MacroFolder::path(), false);
            } else if (fault == TargetIsAFolder) {
                // New, rename and import are blocked at the file they would create, M7 in round 7;
                // save, delete and bind at the selected macro's file; exports and the settings
                // import at their own path.
                const QString target = action == NewMacro || action == RenameMacro || action == ImportMacro
                    ? MacroFolder::filePath(name)
                    : action == SaveMacro || action == DeleteMacro || action == BindMacro
                    ? MacroFolder::filePath(selected)
                    : action == ExportMacro    ? macroExport
                    : action == ExportSettings ? settingsExport
                                               : settingsImport;
                placed = inTheWay.put(target, true);
            } else if (fault == TargetFolderIsAFile) {
                // The settings import is given only the first 100 bytes of its file. This does not
                // go through inTheWay, so undo() leaves the short file, and the next settings
                // import writes it anew.
                placed = action == ImportSettings
                    ? writeBytes(settingsImport, readBytes(settingsImport).left(100))
                    : inTheWay.put(outside.filePath("out"), false);
            }
            QVERIFY2(placed, log.constData());

            // Answers the modal dialogs a command opens, which would otherwise hold up the test.
            ModalButler butler;
            QStringList told;
            // These two dialogs are how a command reports that it could not do its work. Their
            // class names collect in told, which decides below which checks apply.
            for (const char *notice : { "SameMacro", "InportFail" }) {
                butler.setAnswer(notice, [&told](QWidget *w) {
                    told << w->metaObject()->className();
                    static_cast<QDialog *>(w)->reject();
                });
            }
            butler.setAnswer("UpDataParam", [](QWidget *) {}); // it closes itself
            // Types the round's name and confirms, for the commands that ask for a macro name.
            butler.setAnswer("QuestionDialog", [name](QWidget *w) {
                w->findChild<QLineEdit *>("lineEdit")->setText(name);
                QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
            });
            butler.setAnswer("DeleteConfirm", [](QWidget *w) {
                QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
            });
            // Drawn whatever the action is, so the number of draws does not depend on it here.
            const int bindKey = BindKeys[random.bounded(4)];
            // Loaded before the command runs and with the fault in place, so it is empty when the
            // file cannot be read. It is compared only after a bind that reported nothing.
            const std::optional<MacroFile::Contents> bindFile
                = MacroFile::load(selected, MacroFolder::path());
            switch (action) {
            case BindMacro:
                // Acts on the key page and not on the macro page, whose list was brought up to
                // date before the fault.
                bind(bindKey, selected);
                break;
            case NewMacro:
                QTest::mouseClick(macroPage->findChild<QAbstractButton *>("NewHong"), Qt::LeftButton);
                break;
            case SaveMacro:
                QTest::mouseClick(macroPage->findChild<QAbstractButton *>("Save"), Qt::LeftButton);
                break;
            case RenameMacro:
                macroPage->RenameMacro();
                break;
            case DeleteMacro:
                QTest::mouseClick(macroPage->findChild<QAbstractButton *>("DeleteHong"), Qt::LeftButton);
                break;
            case ExportMacro:
                // The answer has to be waiting before the command opens its file dialog; the other
                // file commands do the same.
                answerNextFileDialog(macroExport);
                macroPage->ExPortMacro();
                break;
            case ImportMacro:
                answerNextFileDialog(macroImport);
                macroPage->InPortMacro();
                break;
            case ExportSettings:
                answerNextFileDialog(settingsExport);
                page->findChild<QAbstractButton *>("OutputData")->click();
                break;
            case ImportSettings:
                answerNextFileDialog(settingsImport);
                page->findChild<QAbstractButton *>("ImportData")->click();
                // The import reaches the mouse through events, so the stored image is compared
                // only after things have settled.
                QVERIFY2(runEventsUntilQuiet(imageSettled), log.constData());
                break;
            case ActionCount:
                break;
            }
            // The obstacle goes before any check, so the folder and the exports are read in their
            // real places.
            QVERIFY2(inTheWay.undo(), log.constData());
            log += " told " + told.join('+').toUtf8() + ";";

            // A command a fault stood in the way of says so; one that says so changed nothing.
            if (fault != NoFault)
                QVERIFY2(!told.isEmpty(), qPrintable(log + " nothing was told"));
            const QMap<QString, QByteArray> macrosAfter = folderBytes(MacroFolder::path());
            // This holds without a fault as well: once a command has reported failure, the folder,
            // both exports and the mouse must be as they were.
            if (!told.isEmpty()) {
                QVERIFY2(macrosAfter == macrosBefore, qPrintable(log + " a macro file changed"));
                QVERIFY2(
                    readBytes(macroExport) == macroExportBefore, qPrintable(log + " the export changed"));
                QVERIFY2(readBytes(settingsExport) == settingsExportBefore,
                    qPrintable(log + " the settings export changed"));
                // A delete lets the keys go before it removes the file: a file that stays
                // is a macro bound to none.
                if (action == DeleteMacro) {
                    QVERIFY2(MacroFile::keysHolding(stored(), selected).isEmpty(),
                        qPrintable(log + " a key still holds the macro"));
                } else {
                    const QString difference = firstDifference(stored(), storedBefore);
                    QVERIFY2(difference.isEmpty(), qPrintable(log + " the mouse changed: " + difference));
                }
            }
            // Each file is the old one or a new whole one.
            for (auto it = macrosAfter.cbegin(); it != macrosAfter.cend(); ++it) {
                // value() gives empty bytes for a name that was not there before, and an empty
                // file is accepted in either case. Only changed files with contents go on to the
                // next check.
                if (macrosBefore.value(it.key()) == it.value() || it.value().isEmpty())
                    continue;
                // The closing CRLF shows that the last line was not cut off, and load() shows that
                // the file parses. chopped(4) takes the four-character ending off the file name to
                // get the macro's name.
                QVERIFY2(
                    it.value().endsWith("\r\n") && MacroFile::load(it.key().chopped(4), MacroFolder::path()),
                    qPrintable(log + " " + it.key() + " is not whole"));
            }
            // An export that was never made reads as the same marker before and after, so it
            // passes as unchanged.
            const QByteArray macroExportNow = readBytes(macroExport);
            QVERIFY2(macroExportNow == macroExportBefore || MacroExportFile::parse(macroExportNow),
                qPrintable(log + " the macro export is not whole"));
            const QByteArray settingsExportNow = readBytes(settingsExport);
            FlashDataMap exported;
            QVERIFY2(settingsExportNow == settingsExportBefore
                    || SettingsFile::parse(settingsExportNow, QStringLiteral("3395"), 8, &exported)
                        == SettingsFile::Accepted,
                qPrintable(log + " the settings export is not whole"));
            if (action == BindMacro && told.isEmpty()) {
                const FlashDataMap now = stored();
                // The record is built before the check tests bindFile, so a missing file needs the
                // empty steps here. The key must then have kind 6 and hold exactly this record.
                const MacroRecord record
                    = MacroFile::recordFromSteps(selected, bindFile ? bindFile->steps : MacroSteps());
                QVERIFY2(bindFile && now.keyFunction[bindKey].kind == 6
                        && std::memcmp(&now.macro[bindKey], &record, sizeof record) == 0,
                    qPrintable(log + " the key does not hold the macro's file"));
            }
            // The whole image is compared, so a field the import altered by mistake fails as well
            // as a debounce time that did not arrive.
            if (action == ImportSettings && told.isEmpty())
                QVERIFY2(firstDifference(stored(), imported).isEmpty(),
                    qPrintable(log + " the import did not land"));
            // Checked after each command, failed or not, so the page may not show a macro that was
            // never written.
            const QString shown = pageDiffersFromDisk();
            QVERIFY2(shown.isEmpty(), qPrintable(log + " " + shown));
        }
        const int rounds = mix.rounds();
        qInfo("%d rounds, seed %u", rounds, mix.seed());
        // A run of fewer than ten rounds fails instead of passing on little evidence.
        QVERIFY(rounds >= 10);
    }
};

// Supplies the application object the widgets need and runs the private slots as tests.
QTEST_MAIN(TestFileFaultMix)
#include "tst_filefaultmix.moc"
