#pragma once

#include "io/IniFile.h"

#include <QString>

// The user's own settings, AppDataDir/Macro.ini: language, start with the desktop,
// and the "do not show again" box of the new-firmware notice.
class MacroIni
{
public:
    static MacroIni *Instance();

    // Written through to the file at once: the process may end with exit(). False when
    // the file could not be written whole (a full disk, a link, a file too large or not
    // one to read); it then holds what it held, byte for byte.
    // Read afresh each time; a missing file, a value that is not text or a file that
    // cannot be read safely gives an empty text.
    bool WriteValue(const QString &group, const QString &key, const QString &text);
    QString ReadValue(const QString &group, const QString &key);

    // A few settings; a file past this is not ours.
    static constexpr qint64 MaxFileBytes = 64 * 1024;

private:
    MacroIni(const QString &path, const QString &root);

    IniFile m_file;
};

// Language/Language of Macro.ini as an index 0..2; anything else reads as 0.
int storedLanguageIndex();
