#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QMap>
#include <QString>

// Loads the three language files into the process-wide text tables (LanguageTables),
// then the labels file. Runs once, on the GUI thread, before any page exists.
class LanguageLoader
{
public:
    // Loads <dir>/en.json, zh-CN.json and zh-TW.json in that order, then <dir>/Net.xml.
    void LoadLanguageTexts(const QString &languageDir);
    void ParseLanguageFile(const QString &path);
    void WalkLanguageJson(const QJsonValue &value, const QString &name);
    void ReadOptionArray(const QJsonArray &array, const QString &name);

private:
    enum class Part { Keyboard, Mouse };

    QMap<QString, QString> *sectionScratch();
    void clearScratch();
    void appendScratchToTables();

    // The walk state is carried over from file to file, as the files were written for it.
    Part m_part = Part::Keyboard;
    QString m_section;
};
