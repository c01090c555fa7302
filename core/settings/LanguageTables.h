#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// One map from key to text per language (index 0 English, 1 Simplified Chinese,
// 2 Traditional Chinese), filled once at start-up from the language files.
using LanguageTable = QVector<QMap<QString, QString>>;
using OptionTable = LanguageTable;

namespace LanguageTables
{
// Text tables of the mouse part's sections, and the keyboard part's "update".
extern LanguageTable &AdvancedSettings;
extern LanguageTable &Settings;
extern LanguageTable &common;
extern LanguageTable &home;
extern LanguageTable &infoTips;
extern LanguageTable &key;
extern LanguageTable &light;
extern LanguageTable &macro;
extern LanguageTable &pair;
extern LanguageTable &sensor;
extern LanguageTable &update;
extern LanguageTable &keyboardUpdate;

// Option tables (keys are the option values as decimal text, or the value text).
extern OptionTable &KeyOptions;
extern OptionTable &InsertEventOptions;
extern OptionTable &ProfileOptions;
extern OptionTable &dpiModeOptions;
extern OptionTable &PerformanceOptions;
extern OptionTable &DPIEffectOptions;
extern OptionTable &LightModeOptions;
extern OptionTable &receiverList;
extern OptionTable &StatusDescriptionList;
// receiverStatusList: per language, (option, info) pairs in file order.
extern QVector<QList<QPair<QString, QString>>> &receiverStatusList;
} // namespace LanguageTables

// The text of key in the table for a language; an index outside 0..2 reads as 0,
// a missing table entry or key as an empty text.
QString languageText(const LanguageTable &table, const QString &key, int language);
// The same for the current languageIndex.
QString languageText(const LanguageTable &table, const QString &key);
// Every text of a key that several items share (KeyOptions), from the last item of
// the file to the first; empty when the key is missing.
QStringList languageTexts(const LanguageTable &table, const QString &key, int language);
