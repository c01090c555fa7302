// Macro names and the macro commands mixed in the whole window against the simulated
// mouse: new, rename, delete, import, save (of an added step or a recording) and binding
// to keys on random profiles, with names that are awkward as file names. After each
// round the macro folder, the page's list, the key page's macro list, Macro.ini, and
// every key of every profile on the mouse and in the window agree with what the
// commands promised. Seeded: a failing run prints its seed, which MACRONAMEMIX_SEED
// replays.
#include "ComboChoice.h"
#include "MacroPageFixture.h"
#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "Settle.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/macro/MacroExportFile.h"
#include "core/macro/MacroFile.h"
#include "core/platform/AppPaths.h"
#include "core/platform/KeyboardHook.h"
#include "core/settings/LanguageTables.h"
#include "hidusb/SimulationControl.h"
#include "widgets/macro/Macro.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <cstring>

using namespace MacroPageFixture;

namespace
{
const QByteArray Mouse("mouse1");
constexpr int Profiles = 4;
// The keys the mix binds: the first keeps the left button it must have.
constexpr int FirstKey = 1;
constexpr int LastKey = 5;
const char *const Rows[6] = { "FireKey", "RightKey", "BackKey", "TopMusic", "StartPause", "BackMusic" };
// The mix stops starting rounds after this long.
constexpr qint64 MixLimitMs = 40000;

// Names as a user types or pastes them, or an export file carries them: plain ones, some
// that differ only in case, and some no file name may be.
const QStringList Names = { QStringLiteral("Abc"), QStringLiteral("abc"), QStringLiteral("ABC"),
    QStringLiteral("Jump"), QStringLiteral("x=y"), QStringLiteral(";note"), QStringLiteral("[sec]"),
    QStringLiteral("100%"), QStringLiteral("R&D"), QStringLiteral("dots."), QStringLiteral("dots"),
    QStringLiteral("宏一"), QStringLiteral("宏一二三四五六七八九十"), QStringLiteral("\U0001F600smile"),
    QStringLiteral("A23456789012345678901234567890"), QStringLiteral("A234567890123456789012345678901"),
    QStringLiteral("../out"), QStringLiteral("a/b"), QStringLiteral("back\\slash"), QStringLiteral(".hidden"),
    QStringLiteral("two..dots"), QStringLiteral("m.ini"), QStringLiteral("M.INI"), QStringLiteral("tab\tx"),
    QStringLiteral("co:lon"), QStringLiteral("   "), QStringLiteral("\u202Eevil"), QString() };

struct KeyHeld {
    QString name; // empty: no macro
    MacroRecord record;
    int repeat = 0;
};

// A name the macro folder takes: one plain file name of 1..30 UTF-8 bytes, not blank and
// not turned around on screen.
bool plainName(const QString &name)
{
    if (name.isEmpty() || name.toUtf8().size() > 30 || name.startsWith('.') || name.contains(".."))
        return false;
    if (name.contains(".ini", Qt::CaseInsensitive))
        return false;
    for (const QChar c : name)
        if (c < ' ' || QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() == 0x202E)
            return false;
    return !name.trimmed().isEmpty();
}

FlashDataMap storedProfile(int profile)
{
    FlashDataMap image;
    std::memset(&image, 0, sizeof image);
    SimulationControl::storedProfileImage(Mouse, profile, &image);
    return image;
}

QString fieldName(const MacroRecord &record)
{
    return QString::fromUtf8(QByteArray(record.name, int(qstrnlen(record.name, MacroRecord::MaxNameBytes))));
}

// The files below the home folder, save those the mix may change: the macro folder, the
// import files and what the device link keeps (the mouse's flash, caches and logs).
QStringList outsideFiles()
{
    QStringList entries;
    const QString home = QDir::homePath();
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(MacroFolder::path() + "/") || path.startsWith(home + "/exports/")
            || path.contains("/Simulation/") || path.contains("/Device_Info/") || path.contains("/Log/")
            || path.contains("/Exception/"))
            continue;
        entries.append(path);
    }
    entries.sort();
    return entries;
}
} // namespace

class TestMacroNameMix : public WindowTest
{
    Q_OBJECT

    QByteArray log;
    QRandomGenerator random;
    int profile = 0;
    // What each key of each profile holds, as the commands promised.
    KeyHeld held[Profiles][FlashDataMap::KeyCount];
    // Macros of keys on show whose file went with a delete or rename of the name in
    // another case: the keys match names exactly, and keep playing them from their
    // records; the next fill of the keys writes the file again.
    QStringList fileGoneUntilFill;
    QString prefix;
    Macro *macros = nullptr;
    QWidget *keyPage = nullptr;

    QAbstractButton *button(const char *name) { return top->findChild<QAbstractButton *>(QLatin1String(name)); }
    QComboBox *profiles() { return top->findChild<QComboBox *>(QStringLiteral("ProjectChoose")); }

    // The one settle, on the profile the mix is on, with its list enabled again. The window
    // runs on the manual clock: a re-read put off comes once the settle moves it on.
    void settle()
    {
        SettleRule rule;
        rule.movesClock = true;
        rule.held = [this] { return storedProfile(profile); };
        rule.also = [this] { return profiles()->isEnabled(); };
        ::settle(rule, log);
    }

    QStringList listed(const QListWidget *list) { return itemTexts(list); }
    // A button's text as it shows it: "&&" shows one "&", a single "&" marks a shortcut.
    static QString shownName(const QAbstractButton *b)
    {
        const QString text = b->text();
        QString shown;
        for (int i = 0; i < text.size(); ++i) {
            if (text.at(i) == '&' && i + 1 < text.size())
                ++i;
            shown += text.at(i);
        }
        return shown;
    }
    QStringList panelEntries()
    {
        QStringList names;
        QLayout *layout = keyPage->findChild<QScrollArea *>(QStringLiteral("scrollArea_7"))->widget()->layout();
        for (int i = 0; i < layout->count(); ++i) {
            auto *b = qobject_cast<QAbstractButton *>(layout->itemAt(i)->widget());
            if (b && b->isEnabled() && !b->text().isEmpty())
                names.append(shownName(b));
        }
        return names;
    }
    QAbstractButton *panelEntry(const QString &name)
    {
        QLayout *layout = keyPage->findChild<QScrollArea *>(QStringLiteral("scrollArea_7"))->widget()->layout();
        for (int i = 0; i < layout->count(); ++i) {
            auto *b = qobject_cast<QAbstractButton *>(layout->itemAt(i)->widget());
            if (b && !b->text().isEmpty() && shownName(b) == name)
                return b;
        }
        return nullptr;
    }

    QString pickName()
    {
        QString name = Names.at(random.bounded(Names.size()));
        // Now and then a listed macro's name, maybe in another case.
        if (macros->listWidgetHong->count() > 0 && random.bounded(3) == 0) {
            name = macros->listWidgetHong->item(random.bounded(macros->listWidgetHong->count()))->text();
            if (random.bounded(2))
                name = name.toUpper();
        }
        return name;
    }

    static QStringList folderFiles() { return QDir(MacroFolder::path()).entryList(QDir::Files | QDir::Hidden); }
    // The files come and gone since `before`, none when the folder is as it was; first in
    // a failure's message, as the log after it may be cut.
    static QByteArray folderChange(const QStringList &before)
    {
        const QStringList now = folderFiles();
        QStringList change;
        for (const QString &file : now)
            if (!before.contains(file))
                change << "+" + file;
        for (const QString &file : before)
            if (!now.contains(file))
                change << "-" + file;
        return change.join(QLatin1Char(' ')).toUtf8();
    }
    // A file of the name in any case among the entries, the file of `except` aside.
    static bool inAnyCase(const QStringList &entries, const QString &name, const QString &except = QString())
    {
        for (const QString &entry : entries)
            if (entry.compare(name + ".ini", Qt::CaseInsensitive) == 0 && entry != except + ".ini")
                return true;
        return false;
    }

    void toMacroPage() { QTest::mouseClick(button("MacroButton"), Qt::LeftButton); }
    void toKeyPage() { QTest::mouseClick(button("ButtonMain"), Qt::LeftButton); }

    // The name dialog answered: the name pasted, OK clicked; what the field held.
    std::shared_ptr<QString> nameAnswer(const QString &name)
    {
        auto entered = std::make_shared<QString>();
        butler->setAnswer("QuestionDialog", [name, entered](QWidget *w) {
            auto *field = w->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
            field->insert(name);
            *entered = field->text();
            w->findChild<QAbstractButton *>(QStringLiteral("NewHong"))->click();
        });
        return entered;
    }

    bool selectRandomMacro(QString *name)
    {
        const int count = macros->listWidgetHong->count();
        if (count == 0)
            return false;
        *name = macros->listWidgetHong->item(random.bounded(count))->text();
        clickMacro(*macros, *name);
        return !QTest::currentTestFailed();
    }

    void noteKeysOfAnotherCase(const QString &name)
    {
        for (const KeyHeld &key : held[profile])
            if (key.name != name && key.name.compare(name, Qt::CaseInsensitive) == 0)
                fileGoneUntilFill << key.name;
    }

    // A key of another profile holds the macro: the page refuses its rename and delete,
    // which would reach the keys of the profile on show alone.
    bool heldOnAnotherProfile(const QString &name) const
    {
        for (int p = 0; p < Profiles; ++p)
            for (const KeyHeld &key : held[p])
                if (p != profile && key.name == name)
                    return true;
        return false;
    }

    void keysFollowRename(const QString &from, const QString &to)
    {
        for (KeyHeld &key : held[profile]) {
            if (key.name == from) {
                key.name = to;
                const QByteArray field = MacroFolder::nameFieldBytes(to);
                std::memset(key.record.name, 0, sizeof key.record.name);
                std::memcpy(key.record.name, field.constData(), size_t(field.size()));
                key.record.nameLength = uint8_t(field.size());
            }
        }
    }

    // ---- the operations ----

    void newMacro()
    {
        const QString name = pickName();
        toMacroPage();
        const std::shared_ptr<QString> entered = nameAnswer(name);
        const QStringList before = folderFiles();
        butler->seen.clear();
        QTest::mouseClick(child(macros, "NewHong"), Qt::LeftButton);
        log += ", new \"" + entered->toUtf8() + "\"";
        if (entered->isEmpty()) {
            const QByteArray change = folderChange(before);
            QVERIFY2(!butler->seen.contains("SameMacro") && change.isEmpty(),
                "no name, yet refused or the folder changed (" + change + "): " + log);
            return;
        }
        if (!plainName(*entered) || inAnyCase(before, *entered)) {
            QVERIFY2(butler->seen.contains("SameMacro"), log + ": the name was not refused");
            const QByteArray change = folderChange(before);
            QVERIFY2(change.isEmpty(), "a refused name changed the folder (" + change + "): " + log);
            return;
        }
        QVERIFY2(!butler->seen.contains("SameMacro"), log + ": a usable name was refused");
        QVERIFY2(readMacro(*entered).isEmpty(), log + ": the new macro's file is not empty");
        QCOMPARE(macros->listWidgetHong->currentItem()->text(), *entered);
    }

    void renameMacro()
    {
        toMacroPage();
        QString old;
        if (!selectRandomMacro(&old))
            return;
        const std::shared_ptr<QString> entered = nameAnswer(pickName());
        const QStringList before = folderFiles();
        const QByteArray content = readMacro(old);
        const bool refused = heldOnAnotherProfile(old);
        butler->seen.clear();
        // The context menu's entry on the selected macro.
        macros->RenameMacro();
        log += ", rename \"" + old.toUtf8() + "\" to \"" + entered->toUtf8() + "\"";
        if (refused) {
            const QByteArray change = folderChange(before);
            QVERIFY2(butler->seen == QStringList { "SameMacro" } && change.isEmpty(),
                "a rename of a macro another profile holds was not refused (" + change + "): " + log);
            return;
        }
        if (entered->isEmpty())
            return;
        if (!plainName(*entered) || inAnyCase(before, *entered, old) || *entered == old) {
            const QByteArray change = folderChange(before);
            QVERIFY2(change.isEmpty(), "a refused rename changed the folder (" + change + "): " + log);
            return;
        }
        QVERIFY2(!butler->seen.contains("SameMacro"), log + ": a usable name was refused");
        QVERIFY2(readMacro(*entered) == content, log + ": the renamed file lost its steps");
        QVERIFY2(!folderFiles().contains(old + ".ini"), log + ": the old file stayed");
        QCOMPARE(macros->listWidgetHong->currentItem()->text(), *entered);
        keysFollowRename(old, *entered);
        noteKeysOfAnotherCase(old);
    }

    void deleteMacro()
    {
        toMacroPage();
        QString name;
        if (!selectRandomMacro(&name))
            return;
        log += ", delete \"" + name.toUtf8() + "\"";
        butler->setAnswer("DeleteConfirm",
            [](QWidget *w) { w->findChild<QAbstractButton *>(QStringLiteral("NewHong"))->click(); });
        butler->seen.clear();
        QTest::mouseClick(child(macros, "DeleteHong"), Qt::LeftButton);
        if (heldOnAnotherProfile(name)) {
            QVERIFY2(butler->seen == QStringList { "SameMacro" } && QFile::exists(MacroFolder::filePath(name)),
                log + ": a delete of a macro another profile holds was not refused");
            return;
        }
        QVERIFY2(!QFile::exists(MacroFolder::filePath(name)), log + ": the deleted macro's file stayed");
        noteKeysOfAnotherCase(name);
        for (KeyHeld &key : held[profile])
            if (key.name == name)
                key = KeyHeld();
    }

    void importMacro()
    {
        toMacroPage();
        const QString name = pickName();
        const int mode = QList<int> { 1, 3, 250, 253, 254, 255 }.at(random.bounded(6));
        const QString source = QDir::homePath() + "/exports/in.ini";
        const MacroSteps steps = random.bounded(2)
            ? MacroSteps { press("A"), delay("30ms"), release("A") }
            : MacroSteps { press("Left button"), delay("12ms"), release("Left button"), delay("40ms"),
                  press("B"), delay("5ms"), release("B") };
        QVERIFY(MacroExportFile::write(source, name, mode, steps));
        log += ", import \"" + name.toUtf8() + "\" mode " + QByteArray::number(mode);
        const bool existed = inAnyCase(folderFiles(), name);
        butler->seen.clear();
        answerNextFileDialog(source);
        macros->InPortMacro();
        if (!plainName(name) || existed) {
            QVERIFY2(butler->seen.contains("SameMacro"), log + ": a refused import told nothing");
            return;
        }
        QCOMPARE(readMacro(name), MacroFile::fileBytes(QString::number(mode), steps));
    }

    // A left click added to the selected macro's steps, and saved.
    void saveMacro()
    {
        toMacroPage();
        QString name;
        if (!selectRandomMacro(&name))
            return;
        log += ", save \"" + name.toUtf8() + "\"";
        if (random.bounded(2)) {
            const int mode = QList<int> { 2, 7, 253, 255 }.at(random.bounded(4));
            log += " mode " + QByteArray::number(mode);
            if (mode == 253)
                QTest::mouseClick(macros->ReUntil, Qt::LeftButton);
            else if (mode == 255)
                QTest::mouseClick(macros->ReUntilClick, Qt::LeftButton);
            else {
                QTest::mouseClick(macros->ReNumber, Qt::LeftButton);
                macros->NumberEdit->setValue(mode);
            }
        }
        if (random.bounded(2)) {
            QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 4));
        } else {
            // Recorded afresh: a few keys typed, the last maybe still down at Stop.
            const int keys = 1 + random.bounded(3);
            log += " recorded " + QByteArray::number(keys);
            QTest::mouseClick(child(macros, "StartRecord"), Qt::LeftButton);
            for (int i = 0; i < keys; ++i) {
                const Qt::Key k = Qt::Key(Qt::Key_A + random.bounded(26));
                QTest::keyPress(top->windowHandle(), k);
                if (i + 1 < keys || random.bounded(2))
                    QTest::keyRelease(top->windowHandle(), k);
            }
            QTest::mouseClick(child(macros, "StopRecord"), Qt::LeftButton);
            QVERIFY2(macros->listWidgetKey->count() >= 2 * keys - 1, log + ": keys typed were not recorded");
        }
        QTest::mouseClick(child(macros, "Save"), Qt::LeftButton);
        settle();
        const std::optional<MacroFile::Contents> file = MacroFile::load(name, MacroFolder::path());
        QVERIFY2(file && file->repeatMode, log + ": the saved file is missing");
        for (KeyHeld &key : held[profile]) {
            if (key.name == name) {
                key.record = MacroFile::recordFromSteps(name, file->steps);
                key.repeat = *file->repeatMode;
            }
        }
    }

    void bindMacro()
    {
        toKeyPage();
        const QStringList names = panelEntries();
        if (names.isEmpty())
            return;
        const QString name = names.at(random.bounded(names.size()));
        const int key = FirstKey + random.bounded(LastKey - FirstKey + 1);
        log += ", bind \"" + name.toUtf8() + "\" to key " + QByteArray::number(key);
        QTest::mouseClick(keyPage->findChild<QToolButton *>(QLatin1String(Rows[key])), Qt::LeftButton);
        QAbstractButton *entry = panelEntry(name);
        QVERIFY2(entry, log.constData());
        entry->setChecked(false);
        entry->click();
        settle();
        const std::optional<MacroFile::Contents> file = MacroFile::load(name, MacroFolder::path());
        QVERIFY2(file, log + ": the bound macro has no file");
        held[profile][key] = { name, MacroFile::recordFromSteps(name, file->steps),
            file->repeatMode ? *file->repeatMode : 1 };
    }

    void switchProfile()
    {
        toKeyPage();
        const int next = (profile + 1 + random.bounded(Profiles - 1)) % Profiles;
        log += ", profile " + QByteArray::number(next);
        QVERIFY2(chooseComboItem(profiles(), next), log.constData());
        profile = next;
        settle();
        fileGoneUntilFill.clear();
    }

    // ---- the check ----

    void check(const QByteArray &macroIni, const QStringList &outside)
    {
        settle();
        if (QTest::currentTestFailed())
            return;
        const QStringList onDisk = MacroFolder::listMacroNames();
        QStringList inFolder = QDir(MacroFolder::path()).entryList(QDir::Files | QDir::Hidden);
        for (QString &entry : inFolder)
            entry.chop(4);
        QCOMPARE(QSet<QString>(inFolder.begin(), inFolder.end()), QSet<QString>(onDisk.begin(), onDisk.end()));
        QStringList shown = listed(macros->listWidgetHong);
        QStringList sortedShown = shown;
        std::sort(sortedShown.begin(), sortedShown.end());
        QStringList sortedDisk = onDisk;
        std::sort(sortedDisk.begin(), sortedDisk.end());
        QVERIFY2(sortedShown == sortedDisk,
            log + ": the macro list shows " + shown.join('|').toUtf8() + ", the folder holds "
                + onDisk.join('|').toUtf8());
        // The key page lists the macros again each time it is shown.
        toKeyPage();
        QStringList panel = panelEntries();
        std::sort(panel.begin(), panel.end());
        QVERIFY2(panel == sortedDisk,
            log + ": the key page offers " + panel.join('|').toUtf8() + ", the folder holds "
                + onDisk.join('|').toUtf8());
        QVERIFY2(readFile(AppDataDir() + "/Macro.ini") == macroIni, log + ": Macro.ini changed");
        const QStringList files = outsideFiles();
        QVERIFY2(files == outside,
            log + ": the files outside the macro folder changed: " + files.join('|').toUtf8());

        for (int p = 0; p < Profiles; ++p) {
            const FlashDataMap image = storedProfile(p);
            for (int key = FirstKey; key <= LastKey; ++key) {
                const KeyHeld &want = held[p][key];
                const QByteArray where = log + ": profile " + QByteArray::number(p) + " key "
                    + QByteArray::number(key) + " ";
                if (want.name.isEmpty()) {
                    QVERIFY2(image.keyFunction[key].kind != 6, where + "still plays a macro");
                    QVERIFY2(fieldName(image.macro[key]).isEmpty(), where + "keeps a macro record");
                    continue;
                }
                QVERIFY2(image.keyFunction[key].kind == 6 && image.keyFunction[key].p1 == key,
                    where + "lost its macro " + want.name.toUtf8());
                QVERIFY2(image.keyFunction[key].p2 == uint8_t(want.repeat),
                    where + "repeats " + QByteArray::number(image.keyFunction[key].p2) + ", its macro "
                        + QByteArray::number(want.repeat));
                QVERIFY2(std::memcmp(&image.macro[key], &want.record, sizeof want.record) == 0,
                    where + "holds " + fieldName(image.macro[key]).toUtf8() + ", not the macro "
                        + want.name.toUtf8() + " as it was sent");
                if (p == profile) {
                    QVERIFY2(onDisk.contains(want.name) || inAnyCase(folderFiles(), want.name)
                            || fileGoneUntilFill.contains(want.name),
                        where + "plays a macro the folder does not hold");
                    const QString row = shownName(keyPage->findChild<QToolButton *>(QLatin1String(Rows[key])));
                    QVERIFY2(row == prefix + want.name, where + "shows " + row.toUtf8());
                }
            }
        }
        const FlashDataMap now = SettingsImage::snapshot();
        const FlashDataMap mouse = storedProfile(profile);
        QVERIFY2(std::memcmp(now.keyFunction, mouse.keyFunction, sizeof now.keyFunction) == 0
                && std::memcmp(now.macro, mouse.macro, sizeof now.macro) == 0,
            log + ": the window's keys are not the mouse's");
    }

private slots:
    void initTestCase()
    {
        KeyboardHook::setForegroundTest([] { return true; });
        WindowTest::initTestCase();
    }

    void cleanupTestCase()
    {
        KeyboardHook::setForegroundTest({});
        WindowTest::cleanupTestCase();
    }

    // A macro named with "&" shows its "&" on the key page, in its key's row and its entry
    // of the macro list, and the entry binds the macro of that name.
    void ampersandNamesOnTheKeyPage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("R&D") << "R&D";
        QTest::newRow("&Go") << "&Go";
        QTest::newRow("a && b") << "a && b";
    }
    void ampersandNamesOnTheKeyPage()
    {
        QFETCH(QString, name);
        emptyMacroFolder();
        writeMacro(name, "3\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n");
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        keyPage = top->findChild<QWidget *>(QStringLiteral("Buttoninterface"));
        prefix = languageText(LanguageTables::macro, QStringLiteral("MacroSeond"), languageIndex);
        toKeyPage();
        auto *row2 = keyPage->findChild<QToolButton *>(QLatin1String(Rows[2]));
        QTest::mouseClick(row2, Qt::LeftButton);
        QAbstractButton *entry = panelEntry(name);
        QVERIFY(entry);
        QTest::mouseClick(entry, Qt::LeftButton);
        settle();
        QCOMPARE(fieldName(storedProfile(0).macro[2]), name);
        QCOMPARE(storedProfile(0).keyFunction[2].kind, uint8_t(6));
        // What the button shows is its text less the marks of a shortcut.
        QCOMPARE(shownName(row2), prefix + name);

        // Open on the key again, the panel finds the macro's entry by the row.
        QTest::mouseClick(row2, Qt::LeftButton);
        QVERIFY(panelEntry(name)->isChecked());
    }

    void namesAndCommandsMixed()
    {
        MixRun mix("MACRONAMEMIX_SEED", log);
        if (QTest::currentTestFailed())
            return;
        random.seed(mix.seed());
        log += " (MACRONAMEMIX_SEED replays it)";
        emptyMacroFolder();
        QVERIFY(QDir().mkpath(QDir::homePath() + "/exports"));

        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        macros = top->findChild<Macro *>();
        keyPage = top->findChild<QWidget *>(QStringLiteral("Buttoninterface"));
        QVERIFY(macros && keyPage);
        prefix = languageText(LanguageTables::macro, QStringLiteral("MacroSeond"), languageIndex);
        for (int p = 0; p < Profiles; ++p) {
            const FlashDataMap image = storedProfile(p);
            for (int key = FirstKey; key <= LastKey; ++key)
                QVERIFY(image.keyFunction[key].kind != 6);
        }
        settle();
        const QByteArray macroIni = readFile(AppDataDir() + "/Macro.ini");

        const QStringList outside = outsideFiles();
        for (mix.startRounds(MixLimitMs); mix.nextRound();) {
            const int operation = random.bounded(7);
            switch (operation) {
            case 0:
                newMacro();
                break;
            case 1:
                renameMacro();
                break;
            case 2:
                deleteMacro();
                break;
            case 3:
                importMacro();
                break;
            case 4:
                saveMacro();
                break;
            case 5:
                bindMacro();
                break;
            default:
                switchProfile();
                break;
            }
            if (QTest::currentTestFailed())
                return;
            check(macroIni, outside);
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_MAIN(TestMacroNameMix)
#include "tst_macronamemix.moc"
