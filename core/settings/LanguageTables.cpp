/*
 * Owns the text tables in one object and publishes them under their own names as references to its
 * members. The loader appends one map per language to each table, and the lookups below pick a map
 * by language index, then a text by key. Before a load the tables are empty, so a lookup gives an
 * empty result instead of failing.
 */
#include "core/settings/LanguageTables.h"

#include "core/hub/Globals.h"
#include "core/hub/ProcessLifetime.h"

namespace
{
// Freeing the tables' thousands of texts one by one at exit would only hold it up.
struct Tables {
    LanguageTable AdvancedSettings;
    LanguageTable Settings;
    LanguageTable common;
    LanguageTable home;
    LanguageTable infoTips;
    LanguageTable key;
    LanguageTable light;
    LanguageTable macro;
    LanguageTable pair;
    LanguageTable sensor;
    LanguageTable update;
    // Separate from update because both parts of a language file have a section of that name.
    LanguageTable keyboardUpdate;
    // Its maps may hold one key several times, so read it with languageTexts() to get every label.
    OptionTable KeyOptions;
    OptionTable InsertEventOptions;
    OptionTable ProfileOptions;
    OptionTable dpiModeOptions;
    OptionTable PerformanceOptions;
    OptionTable DPIEffectOptions;
    OptionTable LightModeOptions;
    OptionTable receiverList;
    OptionTable StatusDescriptionList;
    QVector<QList<QPair<QString, QString>>> receiverStatusList;
};
ProcessLifetime<Tables> tables;
} // namespace

namespace LanguageTables
{
LanguageTable &AdvancedSettings = tables.value.AdvancedSettings;
LanguageTable &Settings = tables.value.Settings;
LanguageTable &common = tables.value.common;
LanguageTable &home = tables.value.home;
LanguageTable &infoTips = tables.value.infoTips;
LanguageTable &key = tables.value.key;
LanguageTable &light = tables.value.light;
LanguageTable &macro = tables.value.macro;
LanguageTable &pair = tables.value.pair;
LanguageTable &sensor = tables.value.sensor;
LanguageTable &update = tables.value.update;
LanguageTable &keyboardUpdate = tables.value.keyboardUpdate;
OptionTable &KeyOptions = tables.value.KeyOptions;
OptionTable &InsertEventOptions = tables.value.InsertEventOptions;
OptionTable &ProfileOptions = tables.value.ProfileOptions;
OptionTable &dpiModeOptions = tables.value.dpiModeOptions;
OptionTable &PerformanceOptions = tables.value.PerformanceOptions;
OptionTable &DPIEffectOptions = tables.value.DPIEffectOptions;
OptionTable &LightModeOptions = tables.value.LightModeOptions;
OptionTable &receiverList = tables.value.receiverList;
OptionTable &StatusDescriptionList = tables.value.StatusDescriptionList;
QVector<QList<QPair<QString, QString>>> &receiverStatusList = tables.value.receiverStatusList;
} // namespace LanguageTables

QString languageText(const LanguageTable &table, const QString &key, int language)
{
    if (language < 0 || language > 2)
        language = 0;
    // Checked after the index is corrected, because even index 0 is out of range while the table
    // is empty, and at() requires a valid position.
    if (language >= table.size())
        return QString();
    return table.at(language).value(key);
}

// With "A" and then "B" stored under one key the result is "B", "A"; a caller that wants file
// order must reverse it.
QStringList languageTexts(const LanguageTable &table, const QString &key, int language)
{
    if (language < 0 || language > 2)
        language = 0;
    if (language >= table.size())
        return QStringList();
    // A multi-map lists the texts of one key from the last inserted to the first.
    return QMultiMap<QString, QString>(table.at(language)).values(key);
}

QString languageText(const LanguageTable &table, const QString &key)
{
    // The index is read at each call, so a changed language shows from the next lookup on, while
    // texts already fetched stay as they were.
    return languageText(table, key, languageIndex);
}
