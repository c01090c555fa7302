#pragma once

#include <QString>

// Keeps a second copy from starting: an exclusive flock on a file named after the
// application in $XDG_RUNTIME_DIR (the data folder when there is none). The kernel
// drops the lock when its holder dies however it dies, so a killed copy never
// blocks the next start, and two copies started at once cannot both win. Both
// folders belong to the logged-on user, so another user's copy does not count.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &key);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // The lock file for this key in the current environment.
    static QString lockFilePath(const QString &key);
    // True when another live copy holds the lock. When the lock is free this
    // process takes it in the same step.
    bool anotherIsRunning();
    // Takes the lock when free; true when this process holds it. Held until the
    // process ends.
    bool claim();

private:
    QString m_path;
    int m_fd = -1;
    bool m_held = false;
};
