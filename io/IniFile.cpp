#include "io/IniFile.h"

#include "io/BoundedFile.h"
#include "io/WholeFile.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace
{
// Two threads changing one file must not each write back what the other left out.
QMutex writeMutex;
} // namespace

IniFile::IniFile(const QString &path, bool utf8, qint64 maxBytes, const QString &root)
    : m_path(path)
    , m_utf8(utf8)
    , m_maxBytes(maxBytes)
    , m_root(root)
{
}

IniText IniFile::read() const
{
    return IniText::parse(BoundedFile::readOrEmpty(m_path, m_maxBytes), m_utf8);
}

bool IniFile::update(const std::function<void(IniText &)> &change, Unchanged unchanged) const
{
    QMutexLocker lock(&writeMutex);
    // A link would take the write to wherever it points, even to a regular file.
    if (WholeFile::throughLink(m_path, m_root))
        return false;
    // Only a file read whole may be replaced: one over the limit, a FIFO, a device or a
    // file that cannot be opened holds what the change would not carry over.
    const BoundedFile::Result existing = BoundedFile::read(m_path, m_maxBytes);
    if (!existing.ok() && (existing.outcome != BoundedFile::Outcome::Missing || QFileInfo::exists(m_path)))
        return false;
    IniText ini = IniText::parse(existing.bytes, m_utf8);
    const QByteArray before = ini.serialize();
    change(ini);
    const QByteArray after = ini.serialize();
    if (after == before && unchanged == Unchanged::Kept)
        return true; // nothing changed: the file stays as it is
    return WholeFile::write(m_path, after, m_root).ok;
}
