#include "io/IniFile.h"

#include "io/BoundedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

namespace
{
// Two threads changing one file must not each write back what the other left out.
QMutex writeMutex;
} // namespace

IniFile::IniFile(const QString &path, bool utf8, qint64 maxBytes)
    : m_path(path)
    , m_utf8(utf8)
    , m_maxBytes(maxBytes)
{
}

IniText IniFile::read() const
{
    return IniText::parse(BoundedFile::readOrEmpty(m_path, m_maxBytes), m_utf8);
}

bool IniFile::update(const std::function<void(IniText &)> &change) const
{
    QMutexLocker lock(&writeMutex);
    // A FIFO, a device or a link to one, or a link to nowhere, is not ours to replace:
    // the write would go through the link to wherever it points.
    const QFileInfo existing(m_path);
    if ((existing.exists() && !existing.isFile()) || (existing.isSymLink() && !existing.exists()))
        return false;
    IniText ini = read();
    const QByteArray before = ini.serialize();
    change(ini);
    if (ini.serialize() == before)
        return true; // nothing changed: the file stays as it is
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(ini.serialize());
    return file.commit();
}
