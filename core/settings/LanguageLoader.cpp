/*
 * Fills the process-wide text tables from the language files, one language at a time. Each file is
 * parsed and walked recursively: the walk remembers the current part and section, puts plain texts
 * into that section's scratch map and hands arrays to the option reader. The scratch is then
 * appended to the tables, so a table's position is the language index. The scratch and the tables
 * are shared without a lock; joining the preload thread is what keeps two loads, or a load and a
 * reader, apart.
 */
#include "core/settings/LanguageLoader.h"

#include "core/settings/LabelsFile.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/TextMarkup.h"
#include "io/BoundedFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <thread>

namespace
{
using namespace LanguageTables;

// Ties a section name to its table. The scratch map collects the texts of the language being read
// and is copied into the table once that file is done.
struct SectionTable {
    const char *name;
    LanguageTable *table;
    QMap<QString, QString> scratch;
};

// Describes how the elements of one named array become key and text. For "ProfileOptions", an
// element with value 2 and option "X" is stored as "2" -> "X".
struct OptionArray {
    const char *name;
    const char *keyMember;
    // When true the key goes through numberKey(), so 4 and 4.0 both give "4". When false the
    // member is taken as text, and a JSON number there gives an empty key.
    bool numericKey;
    const char *textMember;
    OptionTable *table;
    QMap<QString, QString> scratch;
    QMultiMap<QString, QString> labels; // KeyOptions: several labels of one value
};

// The mouse part keeps all its sections; of the keyboard part only "update".
SectionTable mouseSections[] = {
    { "AdvancedSettings", &AdvancedSettings, {} },
    { "Settings", &Settings, {} },
    { "common", &common, {} },
    { "home", &home, {} },
    { "infoTips", &infoTips, {} },
    { "key", &key, {} },
    { "light", &light, {} },
    { "macro", &macro, {} },
    { "pair", &pair, {} },
    { "sensor", &sensor, {} },
    { "update", &update, {} },
};
SectionTable keyboardUpdateSection = { "update", &keyboardUpdate, {} };

OptionArray mouseOptionArrays[] = {
    { "KeyOptions", "value", false, "label", &KeyOptions, {}, {} },
    { "InsertEventOptions", "command", true, "option", &InsertEventOptions, {}, {} },
    { "ProfileOptions", "value", true, "option", &ProfileOptions, {}, {} },
    { "dpiModeOptions", "value", true, "option", &dpiModeOptions, {}, {} },
    { "PerformanceOptions", "value", true, "option", &PerformanceOptions, {}, {} },
    { "DPIEffectOptions", "value", true, "option", &DPIEffectOptions, {}, {} },
    { "LightModeOptions", "value", true, "option", &LightModeOptions, {}, {} },
    { "receiverList", "value", true, "option", &receiverList, {}, {} },
    { "StatusDescriptionList", "value", false, "option", &StatusDescriptionList, {}, {} },
};
// A list rather than a map, so repeated options are kept and file order survives.
QList<QPair<QString, QString>> receiverStatusScratch;

// The start-up load under way on its own thread, and its folder.
struct Preload {
    std::thread thread;
    QString folder;
    // Destroying a thread that is still joinable ends the process, so an exit with the load
    // unclaimed waits for it here.
    ~Preload()
    {
        if (thread.joinable())
            thread.join();
    }
};
// Defined below the scratch tables, so it is destroyed before them and the thread has finished
// while they still exist.
Preload preload;

bool isSectionName(const QString &name)
{
    for (const SectionTable &s : mouseSections) {
        if (name == QLatin1String(s.name))
            return true;
    }
    return false;
}

// A number member that is not a whole JSON number (a number in quotes too), or lies
// outside the 64-bit range, reads as 0.
QString numberKey(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // -2^63 <= d < 2^63, checked before converting: outside it the conversion is undefined.
        const double limit = 9223372036854775808.0;
        // The last test rejects fractions: 2.5 converts to 2, which differs, so the key becomes
        // "0". NaN fails the comparisons and ends there too.
        if (d >= -limit && d < limit && d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    return QStringLiteral("0");
}
} // namespace

QString LanguageLoader::LanguageFileName(int index)
{
    static const char *const files[] = { "en.json", "zh-CN.json", "zh-TW.json" };
    return QLatin1String(files[index >= 0 && index < 3 ? index : 0]);
}

int LanguageLoader::SystemLanguageIndex()
{
    // Each name as the user wrote it, then Qt's fuller forms of it ("zh-HK", "zh-Hant-HK"):
    // a locale names its script only by its country, which QLocale knows.
    for (const QString &name : QLocale::system().uiLanguages()) {
        // Languages other than these two are passed over: "de-DE", "zh-TW", "en" gives 2.
        const QLocale locale(name);
        if (locale.language() == QLocale::Chinese)
            return locale.script() == QLocale::TraditionalChineseScript ? 2 : 1;
        if (locale.language() == QLocale::English)
            return 0;
    }
    return 0;
}

void LanguageLoader::PreloadLanguageTexts(const QString &languageDir)
{
    // An earlier load must end first: it writes the same scratch and tables, and assigning over a
    // joinable thread would end the process.
    if (preload.thread.joinable())
        preload.thread.join();
    preload.folder = languageDir;
    // The folder is captured by value because the caller's string may be gone before the thread
    // reads it. The loader is a temporary of the thread, so its walk starts with fresh state.
    preload.thread = std::thread([languageDir] { LanguageLoader().LoadNow(languageDir); });
}

void LanguageLoader::LoadLanguageTexts(const QString &languageDir)
{
    if (preload.thread.joinable()) {
        // Joined even when the folder turns out to differ, since both loads write the same tables.
        // Afterwards the thread is no longer joinable, so a further call loads again.
        preload.thread.join();
        if (preload.folder == languageDir)
            return;
    }
    LoadNow(languageDir);
}

void LanguageLoader::LoadNow(const QString &languageDir)
{
    // Emptied first because the loop below appends: without this a second load would leave the old
    // texts at indexes 0 to 2.
    for (SectionTable &s : mouseSections)
        s.table->clear();
    keyboardUpdateSection.table->clear();
    for (OptionArray &a : mouseOptionArrays)
        a.table->clear();
    receiverStatusList.clear();

    for (int language = 0; language < 3; ++language) {
        clearScratch();
        ParseLanguageFile(languageDir + QLatin1Char('/') + LanguageFileName(language));
        // Appended even when the file gave nothing. If zh-CN.json is missing, an empty map takes
        // index 1 and Traditional Chinese still lands at 2.
        appendScratchToTables();
    }
    LabelsFile::Read(languageDir + QStringLiteral("/Net.xml"));
}

void LanguageLoader::ParseLanguageFile(const QString &path)
{
    const BoundedFile::Result file = BoundedFile::read(path, MaxLanguageFileBytes);
    if (!file.ok())
        return;
    const QByteArray &data = file.bytes;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // Leaving before the walk means a broken file adds no texts and does not change the remembered
    // part and section.
    if (error.error != QJsonParseError::NoError)
        return;
    if (doc.isObject())
        WalkLanguageJson(doc.object(), QString());
    else if (doc.isArray())
        WalkLanguageJson(doc.array(), QString());
}

void LanguageLoader::WalkLanguageJson(const QJsonValue &value, const QString &name)
{
    if (value.isObject()) {
        // QJsonObject iterates its members sorted by name, which the section rule relies on.
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString member = it.key();
            if (member == QLatin1String("keyboard"))
                m_part = Part::Keyboard;
            else if (member == QLatin1String("mouse"))
                m_part = Part::Mouse;
            // Neither part nor section is restored when an object ends. In the mouse part, {
            // "home": { "a": "x" }, "title": "y" } stores both "a" and "title" under "home". A
            // member inside a section that bears a section name itself switches the section from
            // there on.
            if (isSectionName(member))
                m_section = member;
            const QJsonValue child = it.value();
            // Empty texts are left out, so they cannot replace an earlier text of the same key.
            // Otherwise the last one read wins.
            if (child.isString() && !child.toString().isEmpty()) {
                if (QMap<QString, QString> *scratch = sectionScratch())
                    scratch->insert(member, TextMarkup::limit(child.toString()));
            }
            WalkLanguageJson(child, member);
        }
    } else if (value.isArray() && !m_ownTexts) {
        ReadOptionArray(value.toArray(), name);
    }
}

void LanguageLoader::ReadSectionTexts(const QString &path, LanguageSectionTexts *texts)
{
    // Set only for the duration of the call: left in place, a later walk would write through a
    // pointer the caller may have released. The table is added to, not cleared.
    m_ownTexts = texts;
    ParseLanguageFile(path);
    m_ownTexts = nullptr;
}

void LanguageLoader::WalkSectionTexts(
    const QJsonValue &value, const QString &name, LanguageSectionTexts *texts)
{
    m_ownTexts = texts;
    WalkLanguageJson(value, name);
    m_ownTexts = nullptr;
}

// Elements of nested "children" arrays are read under the same array name, so a tree of options
// ends up flat in one table, each parent stored before its children.
void LanguageLoader::ReadOptionArray(const QJsonArray &array, const QString &name)
{
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        if (m_part == Part::Mouse) {
            if (name == QLatin1String("receiverStatusList")) {
                receiverStatusScratch.append({ TextMarkup::limit(entry.value(QStringLiteral("option")).toString()),
                    TextMarkup::limit(entry.value(QStringLiteral("info")).toString()) });
            } else {
                for (OptionArray &a : mouseOptionArrays) {
                    if (name != QLatin1String(a.name))
                        continue;
                    const QJsonValue keyValue = entry.value(QLatin1String(a.keyMember));
                    const QString key = a.numericKey ? numberKey(keyValue) : keyValue.toString();
                    const QString text = TextMarkup::limit(entry.value(QLatin1String(a.textMember)).toString());
                    // The key page takes several labels of one value by position.
                    if (a.table == &KeyOptions) {
                        a.labels.insert(key, text);
                    } else {
                        // A repeated key keeps only its last text here, which includes keys met
                        // again in nested children.
                        a.scratch.insert(key, text);
                    }
                }
            }
        }
        const QJsonValue children = entry.value(QStringLiteral("children"));
        if (children.isArray())
            ReadOptionArray(children.toArray(), name);
    }
}

// Returns where a text found now belongs, or null when it is to be dropped: before any section
// name has been met, or in a keyboard section other than "update".
QMap<QString, QString> *LanguageLoader::sectionScratch()
{
    // The index operator creates a section's map on first use. The walk asks only when it has a
    // text to store, so the caller's table gets no empty sections.
    if (m_ownTexts)
        return m_part == Part::Mouse && isSectionName(m_section) ? &(*m_ownTexts)[m_section] : nullptr;
    if (m_part == Part::Keyboard)
        return m_section == QLatin1String("update") ? &keyboardUpdateSection.scratch : nullptr;
    for (SectionTable &s : mouseSections) {
        if (m_section == QLatin1String(s.name))
            return &s.scratch;
    }
    return nullptr;
}

void LanguageLoader::clearScratch()
{
    for (SectionTable &s : mouseSections)
        s.scratch.clear();
    keyboardUpdateSection.scratch.clear();
    for (OptionArray &a : mouseOptionArrays) {
        a.scratch.clear();
        a.labels.clear();
    }
    receiverStatusScratch.clear();
}

void LanguageLoader::appendScratchToTables()
{
    for (SectionTable &s : mouseSections)
        s.table->append(s.scratch);
    keyboardUpdateSection.table->append(keyboardUpdateSection.scratch);
    // The labels are passed as the multi-map's base type; the copy keeps the repeated keys, which
    // languageTexts() lists again.
    for (OptionArray &a : mouseOptionArrays)
        a.table->append(
            a.table == &KeyOptions ? static_cast<const QMap<QString, QString> &>(a.labels) : a.scratch);
    receiverStatusList.append(receiverStatusScratch);
}
