#include "FlashWriter.h"

#include "LibraryThread.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
struct Writers {
    std::mutex mutex;
    std::vector<std::weak_ptr<FlashWriter>> list;
};

// Never destroyed: the exit handler runs after other statics may be gone.
Writers &writers()
{
    static Writers *all = new Writers;
    return *all;
}

void flushAtExit()
{
    FlashWriter::flushAll();
}
} // namespace

std::shared_ptr<FlashWriter> FlashWriter::create()
{
    std::shared_ptr<FlashWriter> writer(new FlashWriter);
    Writers &all = writers();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (all.list.empty()) {
        std::atexit(flushAtExit);
        // The application ends with quick_exit, which runs no atexit handler.
        std::at_quick_exit(flushAtExit);
    }
    all.list.erase(std::remove_if(all.list.begin(), all.list.end(),
                       [](const std::weak_ptr<FlashWriter> &w) { return w.expired(); }),
        all.list.end());
    all.list.push_back(writer);
    return writer;
}

void FlashWriter::flushAll()
{
    std::vector<std::shared_ptr<FlashWriter>> alive;
    {
        Writers &all = writers();
        std::lock_guard<std::mutex> lock(all.mutex);
        for (const auto &w : all.list)
            if (auto writer = w.lock())
                alive.push_back(writer);
    }
    for (const auto &writer : alive)
        writer->flush();
}

void FlashWriter::write(const QString &path, const QByteArray &contents)
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pending.insert(path, contents);
    if (m_scheduled)
        return;
    m_scheduled = true;
    // The task keeps the writer alive even when its library instance is replaced.
    LibraryThread::instance()->post([self = shared_from_this()] { self->flush(); }, CoalesceMs);
}

void FlashWriter::flush()
{
    std::lock_guard<std::mutex> writing(m_writeMutex);
    QHash<QString, QByteArray> files;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        files.swap(m_pending);
        // A task dropped with the library queue must not stop later changes from
        // scheduling one of their own.
        m_scheduled = false;
    }
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        QDir().mkpath(QFileInfo(it.key()).absolutePath());
        QSaveFile file(it.key());
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size() || !file.commit())
            continue;
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        ++m_filesWritten;
    }
}

int FlashWriter::filesWritten() const
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    return m_filesWritten;
}
