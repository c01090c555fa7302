/*
 * Holds the process-wide text tables and looks texts up in them. A lookup first picks the table's
 * entry for a language, 0 to 2, then the key inside it; the overload without a language uses the
 * global languageIndex.
 */
#include "settings/LanguageTables.h"

#include "app/Globals.h"

namespace LanguageTables
{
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
LanguageTable keyboardUpdate;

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
} // namespace LanguageTables

QString languageText(const LanguageTable &table, const QString &key, int language)
{
    // An unknown language falls back to 0 before the size check, so 7 reads entry 0.
    if (language < 0 || language > 2)
        language = 0;
    // A table not filled that far gives an empty text instead of an index past its end.
    if (language >= table.size())
        return QString();
    return table.at(language).value(key);
}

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
    return languageText(table, key, languageIndex);
}
