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
//
// A change the device acknowledged is not dropped while the disk may still take it: a
// file refused for want of room (a full disk, a quota, a file size limit) or of write
// permission (WholeFile's mayPassLater) stays pending and is tried again every RetryMs
// until it is on disk, unless a newer version of it came meanwhile, in this writer or in
// a later library instance's (a version older than the one on disk is dropped); the
// process's end tries it once more. A refusal that would come again on every try (a
// link, a name too long) is not retried: that change lives only in the simulated
// device's memory. Either way the refusal listener hears of it, once until a flush
// leaves nothing pending or a new library instance starts.
class FlashWriter : public std::enable_shared_from_this<FlashWriter>
{
public:
    static std::shared_ptr<FlashWriter> create();
    // Flushes every writer of the process.
    static void flushAll();
    // The newest contents some writer still has to put in this file, which are newer
    // than the file on disk. False when nothing is pending for it.
    static bool pendingContents(const QString &path, QByteArray *contents);
    // Called on the thread that flushes, with the folder of the refused file, at the first
    // refusal since every writer had its files on disk; never from the process's end.
    // retried: every file refused then stays pending, to be written once the disk takes
    // it; false when some change lives only until the process ends.
    using RefusalListener = void (*)(const QString &folder, bool retried);
    static void setRefusalListener(RefusalListener listener);

    // The file gets these contents (whole, replacing the old file) soon. Nothing
    // between root (the data folder) and the file is followed through a link.
    void write(const QString &path, const QByteArray &contents, const QString &root);
    void flush();
    // Files written since this writer was made.
    int filesWritten() const;

    // How long a change waits for the ones that follow it.
    static constexpr int CoalesceMs = 50;
    // How long a file that could not be written waits before it is tried again.
    static constexpr int RetryMs = 1000;

private:
    FlashWriter() = default;
    // Under m_pendingMutex: a flush task on the library thread after delayMs, unless one is due.
    void scheduleLocked(int delayMs);
    // Whether some writer still has a file to write.
    static bool anyPending();

    struct Pending {
        QByteArray contents;
        QString root;
        quint64 generation; // the order of the change among all writers' changes
    };
    mutable std::mutex m_pendingMutex;
    QHash<QString, Pending> m_pending;
    bool m_scheduled = false;
    int m_filesWritten = 0;
    // Held across a whole flush, so an older flush never overwrites a newer one.
    std::mutex m_writeMutex;
};
