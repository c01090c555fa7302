#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>
#include <vector>

// Keeps copies of the program from meeting where they would harm each other. No start
// waits in flock: a lock another copy holds is tried again for a moment at most, and a
// start that cannot have it decides without it.
//
// One copy runs per data folder. The lock lives in the data folder, so its place never
// depends on the copy's environment or on the link the user reaches the folder by: an
// exclusive flock on the data folder itself (made first when missing) and on the
// program's own lock file inside it, LockFileName (made when missing, never through a
// link; a folder the user can write and search but not read still takes it). A copy
// locks each of the two it can open, so copies that can open different ones (one with
// root's override of file permissions, or a folder's mode changed between two starts)
// still meet on the one both reach. The kernel drops a lock when its holder dies however
// it dies, so a killed copy never blocks the next start; two copies started at once
// cannot both win; copies with separate data folders (another XDG_DATA_HOME) run side by
// side.
//
// A data folder whose file system takes no locks (flock fails there: a network home
// whose lock service is down, some FUSE file systems) is kept by a lock file in the
// runtime folder instead, named by the data folder's device and inode so that every link
// to it meets the same one; without XDG_RUNTIME_DIR (or with a relative one), in a folder
// of the user's own in the system's temporary folder, "/tmp/varndel-driver-<uid>" whatever
// TMPDIR says: made with mode 0700, and used only while it is a folder, reached without a
// link, owned by this user and open to no one else (any user may make a name in the
// temporary folder first). Copies with the same runtime folder meet there, and so do
// copies without one; a copy with a runtime folder and one without, or copies with
// different runtime folders (two logins), do not. Only a data folder that cannot be made
// or opened at all, or a folder without locks whose replacement cannot be locked either,
// leaves no copy running: refusal() says which folder and why.
//
// The config folder may be shared by copies on separate data folders. That role has a
// lock file of its own there, ConfigLockFileName, never the data folder's places, so a
// copy whose data folder is another copy's config folder (however reached) meets no
// lock of that copy's on its data folder, and a copy whose data folder is its own
// config folder never meets itself. Each running copy holds the config lock file under
// a shared lock; only a copy that has it exclusively, and finds no other copy holding
// the folder as its data folder, does what must not meet another copy's write (the
// sweep of what cut writes left). It holds that folder's places exclusively while it
// sweeps: a copy starting on the folder as its data folder then finds them held with
// the config lock file held exclusively, and tries again for a moment (as long as the
// config lock's retry) before it steps aside. Likewise its data folder is swept only
// while no other copy holds it as its config folder. A config folder that takes no
// locks, or that is reached through a link below the config home (where the registry
// writes nothing), is not swept; a copy that cannot have its shared lock runs without
// it.
//
// Every lock descriptor is close-on-exec: a program this copy starts (the desktop's mouse
// settings) must not keep a lock once the copy has ended.
class SingleInstance
{
public:
    // The lock files' names, in the data folder and in the config folder: hidden, of the
    // program's own, and not names the start-up sweep removes.
    static const char LockFileName[];
    static const char ConfigLockFileName[];

    // Why no copy may run: the folder that could hold no lock, and the system's error
    // there (errno). In the runtime folder when the data folder takes no locks.
    struct Refusal {
        // What keeps the folder of the user's own in the temporary folder from use, when it
        // is there but not theirs alone (error is then ELOOP or EPERM).
        enum class Fault { None, FolderALink, FolderAnotherUsers, FolderOpenToOthers };
        QString folder;
        int error = 0;
        bool dataFolderTakesNoLocks = false;
        Fault fault = Fault::None;
        // The folder is that folder of the user's own: no runtime folder was named, and
        // naming one (an absolute XDG_RUNTIME_DIR of the user's) puts the lock there instead.
        bool inPrivateFolder = false;
    };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when another live copy holds the lock. When the lock is free this
    // process takes it in the same step. Held by another copy's sweep of this data folder
    // as its config folder, it is tried again for a moment first.
    bool anotherIsRunning();
    // Takes the lock when free; true when this process holds it. Held until the
    // process ends.
    bool claim();
    // No place could hold the lock, so a second copy could not be told apart: this one
    // must not run. Valid after anotherIsRunning() or claim().
    bool unavailable() const { return m_unavailable; }
    const Refusal &refusal() const { return m_refusal; }

    // Runs job, and returns true, when no other copy holds this copy's data folder as its
    // config folder (none has its config lock file there, or it is free and held
    // exclusively for the job); false when one does or it cannot tell. Once this copy
    // holds its data folder.
    bool runAloneInDataFolder(const std::function<void()> &job);
    // Holds the config folder (made first when missing) under a shared lock until the
    // process ends. Before that, when no other copy holds it, as its config folder or as
    // its data folder, runs aloneJob under exclusive locks and returns true; false when
    // another copy holds it or it cannot be locked. Once only.
    bool shareConfigFolder(const std::function<void()> &aloneJob);

private:
    bool lockDataFolder(const QString &folder);
    bool lockInFallbackFolder(dev_t device, ino_t inode);

    std::vector<int> m_dataLocks;
    int m_configLock = -1;
    bool m_held = false;
    bool m_unavailable = false;
    bool m_configShared = false;
    Refusal m_refusal;
    // The data folder this copy holds.
    dev_t m_dataDevice = 0;
    ino_t m_dataInode = 0;
};
