#pragma once

#include <QString>

// A folder this thread cannot write into while the object lives: its write bits are
// taken away and, for root (as under CI), the calling thread's override of file
// permissions is dropped from its effective capabilities, so root meets the
// read-only folder a user would. Everything comes back at the end.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Whether a write into the folder is refused now.
    bool holds() const;
    void release();

    // For a child process, between fork and exec: both overrides leave every set of its
    // capabilities (bounding, ambient, inheritable, permitted, effective), so the program
    // it runs meets a read-only folder as a user's would, root or not. System calls
    // only, as a child of a threaded process may make.
    static void dropOverridesForExec();
    // Whether the running process may override file permissions now.
    static bool overridesHeldBy(qint64 pid);

private:
    QString m_folder;
    bool m_active = false;
    bool m_droppedOverride = false;
};
