#pragma once

#include <QString>
#include <QStringList>

// Keeps a second copy from starting: an exclusive flock on a file named after the
// application in $XDG_RUNTIME_DIR (the data folder when there is none). The kernel
// drops the lock when its holder dies however it dies, so a killed copy never
// blocks the next start, and two copies started at once cannot both win. Both
// folders belong to the logged-on user, so another user's copy does not count.
// Where the lock file cannot be opened (a read-only folder, a folder at its name) the
// next place is tried, the same for every copy: the data folder, then the temporary
// folder under a name with the user's id. Where none can be, no copy may run.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &key);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // The lock file for this key in the current environment when its folder serves.
    static QString lockFilePath(const QString &key);
    // The places tried for the lock, first choice first.
    static QStringList lockFilePaths(const QString &key);
    // True when another live copy holds the lock. When the lock is free this
    // process takes it in the same step.
    bool anotherIsRunning();
    // Takes the lock when free; true when this process holds it. Held until the
    // process ends.
    bool claim();
    // No place could hold the lock, so a second copy could not be told apart: this one
    // must not run. Valid after anotherIsRunning() or claim().
    bool unavailable() const { return m_unavailable; }
    // Where the lock was taken or seen held; empty when unavailable.
    QString path() const { return m_path; }

private:
    // flock on m_fd without waiting; errno tells a held lock from a failure.
    bool tryLock();

    QStringList m_paths;
    QString m_path;
    int m_fd = -1;
    bool m_held = false;
    bool m_unavailable = false;
};
