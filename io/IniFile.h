#pragma once

#include "io/IniText.h"

#include <functional>

// An INI file read through BoundedFile and written whole (WholeFile). A file that is
// missing, not a regular file or over the limit reads as empty; a write replaces only
// a missing file or one it could read, so a file it cannot read stays as it is.
class IniFile
{
public:
    // Settings files of ours stay far below this.
    static constexpr qint64 DefaultLimit = 1024 * 1024;

    // root: the data or config folder the file lies in; a link at the file or at a
    // folder between root and it is not written through.
    IniFile(const QString &path, bool utf8, qint64 maxBytes = DefaultLimit, const QString &root = QString());

    QString path() const { return m_path; }
    IniText read() const;
    // A change that leaves the text as it was writes nothing (Kept), or writes the file
    // all the same (Written), which tells whether the folder takes the file now.
    enum class Unchanged { Kept, Written };
    // Reads the file afresh, applies the change and writes the whole file. False
    // when it could not be read or written whole; the old file then stands byte for byte.
    bool update(const std::function<void(IniText &)> &change, Unchanged unchanged = Unchanged::Kept) const;

private:
    QString m_path;
    bool m_utf8;
    qint64 m_maxBytes;
    QString m_root;
};
