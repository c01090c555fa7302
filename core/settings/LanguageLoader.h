#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QMap>
#include <QString>

// Texts of the mouse part of one language file: section name -> member name -> text.
using LanguageSectionTexts = QMap<QString, QMap<QString, QString>>;

// Loads the three language files into the process-wide text tables (LanguageTables),
// then the labels file. Runs once, on the GUI thread, before any page exists.
class LanguageLoader
{
public:
    // A language file is about 15 KB; a larger one, or one that is not a regular file,
    // gives no texts.
    static constexpr qint64 MaxLanguageFileBytes = 1024 * 1024;
    // The file of a language index: "en.json", "zh-CN.json" or "zh-TW.json" for 0, 1, 2.
    // Only these three ship, so any other index gets the English file.
    static QString LanguageFileName(int index);
    // The index of the language the system's locale asks for, as Qt reads it (LANGUAGE,
    // else LC_ALL, LC_MESSAGES, LANG): the first of its languages that is Chinese or English
    // decides, Chinese in its traditional script (zh_TW, zh_HK, zh_MO) 2, other Chinese
    // (zh_CN, zh_SG) 1; none of them, 0.
    static int SystemLanguageIndex();

    // Loads <dir>/en.json, zh-CN.json and zh-TW.json in that order, then <dir>/Net.xml.
    // After PreloadLanguageTexts of the same folder it waits for that load instead.
    void LoadLanguageTexts(const QString &languageDir);
    // Start-up: the same load, on a thread of its own, while the application sets up
    // its fonts and first window. Nothing may read the tables until the next
    // LoadLanguageTexts, which takes its result.
    static void PreloadLanguageTexts(const QString &languageDir);
    void ParseLanguageFile(const QString &path);
    void WalkLanguageJson(const QJsonValue &value, const QString &name);
    void ReadOptionArray(const QJsonArray &array, const QString &name);

    // The same walk into a table of the caller's own, leaving the process-wide tables
    // alone: only the mouse part's section texts, no option arrays. The walk state
    // carries over from the previous file read by this loader, as in the main load.
    void ReadSectionTexts(const QString &path, LanguageSectionTexts *texts);
    void WalkSectionTexts(const QJsonValue &value, const QString &name, LanguageSectionTexts *texts);

private:
    enum class Part { Keyboard, Mouse };

    void LoadNow(const QString &languageDir);

    QMap<QString, QString> *sectionScratch();
    void clearScratch();
    void appendScratchToTables();

    // The walk state is carried over from file to file, as the files were written for it.
    Part m_part = Part::Keyboard;
    QString m_section;
    // Set while the walk fills a caller's own table instead of the main ones.
    LanguageSectionTexts *m_ownTexts = nullptr;
};
