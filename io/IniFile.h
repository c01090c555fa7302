#pragma once

#include "io/IniText.h"

#include <functional>

// An INI file read through BoundedFile and written whole (QSaveFile). A file that is
// missing, not a regular file or over the limit reads as empty; a write then
// replaces it with the values this program keeps.
class IniFile
{
public:
    // Settings files of ours stay far below this.
    static constexpr qint64 DefaultLimit = 1024 * 1024;

    IniFile(const QString &path, bool utf8, qint64 maxBytes = DefaultLimit);

    QString path() const { return m_path; }
    IniText read() const;
    // Reads the file afresh, applies the change and writes the whole file. False
    // when it could not be written; the old file then stands.
    bool update(const std::function<void(IniText &)> &change) const;

private:
    QString m_path;
    bool m_utf8;
    qint64 m_maxBytes;
};
