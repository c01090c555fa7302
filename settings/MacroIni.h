#pragma once

#include <QSettings>
#include <QString>

// The user's own settings, AppDataDir/Macro.ini: language, start with the desktop,
// and the "do not show again" box of the new-firmware notice.
class MacroIni
{
public:
    static MacroIni *Instance();

    // Written through to the file at once: the process may end with exit().
    void WriteValue(const QString &group, const QString &key, const QString &text);
    QString ReadValue(const QString &group, const QString &key);

private:
    explicit MacroIni(const QString &path);

    QSettings m_settings;
};

// Language/Language of Macro.ini as an index 0..2; anything else reads as 0.
int storedLanguageIndex();
