#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <mutex>

// Writes the simulated mice's flash files off the caller's thread. A change only
// records the file's new contents; the library thread writes them a moment later,
// so a burst of changes costs one write, and the one asking for the change never
// waits for the disk. flush() writes what is pending at once (unplug, a new library
// instance, reading the folder); every writer is flushed when the process exits
// normally or by quick_exit.
class FlashWriter : public std::enable_shared_from_this<FlashWriter>
{
public:
    static std::shared_ptr<FlashWriter> create();
    // Flushes every writer of the process.
    static void flushAll();

    // The file gets these contents (whole, replacing the old file) soon.
    void write(const QString &path, const QByteArray &contents);
    void flush();
    // Files written since this writer was made.
    int filesWritten() const;

    // How long a change waits for the ones that follow it.
    static constexpr int CoalesceMs = 50;

private:
    FlashWriter() = default;

    mutable std::mutex m_pendingMutex;
    QHash<QString, QByteArray> m_pending;
    bool m_scheduled = false;
    int m_filesWritten = 0;
    // Held across a whole flush, so an older flush never overwrites a newer one.
    std::mutex m_writeMutex;
};
