#pragma once

#include <QByteArray>
#include <QString>

// The one way this program writes a file whole. The bytes go to a temporary file of the
// writer's own name beside the target (WholeFileLeftovers.h), made afresh (never through
// a link) with the mode the target has, or 0666 less the umask for a new file; every
// write is checked, a short or interrupted one continued, then the file is synced and
// renamed over the target; an open or sync a signal interrupted is made again, a close
// never (the descriptor is gone). Any failure (a full disk, a read-only folder, a file
// size limit, a name too long for the temporary name) removes the temporary file, leaves
// the old file byte for byte and is returned with its errno. A file size limit fails the
// write (EFBIG) only where SIGXFSZ is caught or ignored; the program catches it from its
// start with a handler that does nothing (FileSizeLimit). Where the signal is at its
// default, the kernel ends the process in the write.
//
// A file of the program's own is never written through a link: a link at the file, or
// at any folder between `root` (the data or config folder, which may be a link the user
// made) and the file, refuses the write, since it would change a file elsewhere. The
// check is made before each command, by path: a folder swapped for a link while the
// command runs is not caught.
namespace WholeFile
{
struct Result {
    bool ok = false;
    QString error; // why it failed, for the log; empty on success
    // The errno of the step that failed (a folder made, the temporary file made, written,
    // synced or closed, the rename); 0 for a refusal of our own (a link).
    int errorNumber = 0;
    explicit operator bool() const { return ok; }
    // A full disk or quota, a file size limit, a read-only or unwritable folder: the same
    // write may pass once the user makes room. A link, a name too long or anything else
    // fails again every time.
    bool mayPassLater() const;
};

// One of the program's own files. Missing folders below root are made.
Result write(const QString &path, const QByteArray &bytes, const QString &root = QString());
// A file the user picked in a file dialog: a link there is the user's choice. Its folder
// is not made: one gone since the dialog showed it fails the write, as the user is told.
Result writeChosen(const QString &path, const QByteArray &bytes);
// Whether the path, or a folder between root and it, is a link (a link to nowhere
// counts). The root itself never counts; a path outside root is judged by itself alone.
bool throughLink(const QString &path, const QString &root = QString());
// How long the calling thread has waited so far for the disk to take the files it wrote
// (their syncs), in nanoseconds: what a busy disk costs, apart from the program's own work.
qint64 syncWaitNs();

// The same rule for the program's other commands on its own files and folders: each is
// refused, with the reason, where throughLink(path, root) holds for a path it touches.
// A folder and its missing parents below root.
Result makeFolder(const QString &path, const QString &root);
// A file that is not there counts as removed.
Result remove(const QString &path, const QString &root);
// Refused where `to` already exists.
Result rename(const QString &from, const QString &to, const QString &root);
} // namespace WholeFile
