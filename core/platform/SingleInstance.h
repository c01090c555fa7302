#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Keeps copies of the program from meeting where they would harm each other.
//
// One copy runs per data folder. The lock lives in the data folder alone, so its place
// never depends on the copy's environment (its runtime or temporary folder) or on the
// link the user reaches the folder by: an exclusive flock on the data folder itself
// (made first when missing) and on the program's own lock file inside it, LockFileName
// (made when missing, never through a link; a folder the user can write and search but
// not read still takes it). A copy locks each of the two it can open, so copies that can
// open different ones (one with root's override of file permissions, or a folder's mode
// changed between two starts) still meet on the one both reach. Where neither can be
// locked, no copy may run. The kernel drops a lock when its holder dies however it dies,
// so a killed copy never blocks the next start; two copies started at once cannot both
// win; copies with separate data folders (another XDG_DATA_HOME) run side by side.
//
// The config folder may be shared by copies on separate data folders: each running copy
// holds it (the folder and its lock file, as above) under a shared lock for its life, and
// only a copy that finds no other there, under an exclusive lock taken without waiting,
// does what must not meet another copy's write (the sweep of what cut writes left). A
// config folder that cannot be locked, or that is reached through a link below the config
// home (where the registry writes nothing), is not swept.
//
// Every lock descriptor is close-on-exec: a program this copy starts (the desktop's mouse
// settings) must not keep a lock once the copy has ended.
class SingleInstance
{
public:
    // The lock file's name in the data and config folders: hidden, of the program's own,
    // and not a name the start-up sweep removes.
    static const char LockFileName[];

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // The places of the data folder's lock: the folder, then its lock file.
    static QStringList lockPlaces();
    // True when another live copy holds the lock. When the lock is free this
    // process takes it in the same step.
    bool anotherIsRunning();
    // Takes the lock when free; true when this process holds it. Held until the
    // process ends.
    bool claim();
    // No place could hold the lock, so a second copy could not be told apart: this one
    // must not run. Valid after anotherIsRunning() or claim().
    bool unavailable() const { return m_unavailable; }

    // Holds the config folder (made first when missing) under a shared lock until the
    // process ends. Before that, when no other copy holds it, runs aloneJob under an
    // exclusive lock and returns true; false when another copy holds it or it cannot be
    // locked. Once only.
    bool shareConfigFolder(const std::function<void()> &aloneJob);

private:
    std::vector<int> m_dataLocks;
    std::vector<int> m_configLocks;
    bool m_held = false;
    bool m_unavailable = false;
};
