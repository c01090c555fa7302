#pragma once

#include <QString>
#include <QStringList>

// Keeps a second copy from running on the same data folder: an exclusive flock on the
// data folder itself (made first when missing), whatever the copy's environment (its
// runtime or temporary folder), and through whatever link the user reaches the folder
// by, since the lock belongs to the folder, not to a name. The kernel drops the lock
// when its holder dies however it dies, so a killed copy never blocks the next start,
// and two copies started at once cannot both win. Copies with separate data folders
// (another XDG_DATA_HOME) run side by side.
// Where the data folder cannot hold the lock (it cannot be made or opened, or its file
// system has no locks) a lock file named after the data folder is tried, never through
// a link: in $XDG_RUNTIME_DIR, then in the temporary folder under a name with the user's
// id. Where none can be locked, no copy may run.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &key);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // The places tried for the lock, first choice first: the data folder, then the lock
    // files.
    static QStringList lockPlaces(const QString &key);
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

    QStringList m_places;
    QString m_path;
    int m_fd = -1;
    bool m_held = false;
    bool m_unavailable = false;
};
