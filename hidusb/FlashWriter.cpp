#include "FlashWriter.h"

#include "LibraryThread.h"

#include "io/WholeFile.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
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

// The writers still alive, oldest first.
std::vector<std::shared_ptr<FlashWriter>> aliveWriters()
{
    std::vector<std::shared_ptr<FlashWriter>> alive;
    Writers &all = writers();
    std::lock_guard<std::mutex> lock(all.mutex);
    for (const auto &w : all.list)
        if (auto writer = w.lock())
            alive.push_back(writer);
    return alive;
}

// The newest version of each file on disk, by the order the changes were made.
struct DiskOrder {
    std::mutex mutex;
    QHash<QString, quint64> written;
};

DiskOrder &diskOrder()
{
    static DiskOrder *order = new DiskOrder;
    return *order;
}

std::atomic<quint64> nextGeneration { 1 };

std::atomic<FlashWriter::RefusalListener> refusalListener { nullptr };
// Set from the first refusal told until a flush leaves nothing pending in any writer.
std::atomic<bool> refusalTold { false };
// The user can no longer be told once the process ends.
std::atomic<bool> ending { false };

void flushAtExit()
{
    ending = true;
    FlashWriter::flushAll();
}
} // namespace

std::shared_ptr<FlashWriter> FlashWriter::create()
{
    std::shared_ptr<FlashWriter> writer(new FlashWriter);
    // A new library instance is a new run of the simulation: its first refusal is told.
    refusalTold = false;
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
    const std::vector<std::shared_ptr<FlashWriter>> alive = aliveWriters();
    for (const auto &writer : alive)
        writer->flush();
}

bool FlashWriter::pendingContents(const QString &path, QByteArray *contents)
{
    const std::vector<std::shared_ptr<FlashWriter>> alive = aliveWriters();
    // The newest writer's version wins: it replaced the others' instances.
    for (auto it = alive.rbegin(); it != alive.rend(); ++it) {
        std::lock_guard<std::mutex> lock((*it)->m_pendingMutex);
        const auto found = (*it)->m_pending.constFind(path);
        if (found != (*it)->m_pending.constEnd()) {
            if (contents)
                *contents = found->contents;
            return true;
        }
    }
    return false;
}

void FlashWriter::setRefusalListener(RefusalListener listener)
{
    refusalListener = listener;
}

void FlashWriter::write(const QString &path, const QByteArray &contents, const QString &root)
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pending.insert(path, { contents, root, nextGeneration++ });
    scheduleLocked(CoalesceMs);
}

void FlashWriter::scheduleLocked(int delayMs)
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // The task keeps the writer alive even when its library instance is replaced, and
    // outlives the old instance's queue.
    LibraryThread::instance()->postKept([self = shared_from_this()] { self->flush(); }, delayMs);
}

void FlashWriter::flush()
{
    std::lock_guard<std::mutex> writing(m_writeMutex);
    QHash<QString, Pending> files;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        files.swap(m_pending);
        m_scheduled = false;
    }
    QString refusedFolder;
    bool allRetried = true;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        WholeFile::Result written;
        {
            // Writers of several library instances may hold versions of one file: one
            // older than what is on disk would bring back the change before it.
            DiskOrder &order = diskOrder();
            std::lock_guard<std::mutex> lock(order.mutex);
            if (order.written.value(it.key()) > it.value().generation)
                continue;
            written = WholeFile::write(it.key(), it.value().contents, it.value().root);
            if (written)
                order.written.insert(it.key(), it.value().generation);
        }
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        if (written) {
            ++m_filesWritten;
            continue;
        }
        refusedFolder = QFileInfo(it.key()).absolutePath();
        allRetried = allRetried && written.mayPassLater();
        if (!written.mayPassLater())
            qWarning("Simulated flash not written, not tried again: %s", qPrintable(written.error));
        else if (!m_pending.contains(it.key()))
            // Kept for the next try; a version queued meanwhile is newer and replaces it.
            m_pending.insert(it.key(), it.value());
    }
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        if (!m_pending.isEmpty())
            scheduleLocked(RetryMs);
    }
    if (!refusedFolder.isEmpty()) {
        const RefusalListener listener = refusalListener;
        if (!ending && !refusalTold.exchange(true) && listener)
            listener(refusedFolder, allRetried);
    } else if (!files.isEmpty() && !anyPending()) {
        refusalTold = false;
    }
}

bool FlashWriter::anyPending()
{
    const std::vector<std::shared_ptr<FlashWriter>> alive = aliveWriters();
    for (const auto &writer : alive) {
        std::lock_guard<std::mutex> lock(writer->m_pendingMutex);
        if (!writer->m_pending.isEmpty())
            return true;
    }
    return false;
}

int FlashWriter::filesWritten() const
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    return m_filesWritten;
}
