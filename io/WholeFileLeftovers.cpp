#include "io/WholeFileLeftovers.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Our folders are a few levels deep; a deeper tree is not ours to search.
const int MaxDepth = 16;
const int RandomLetters = 6;

bool asciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// Takes folderFd over. Each entry is judged by itself, never through a link, and a
// sub-folder is opened refusing a link, so a folder swapped for one meanwhile is not
// entered.
void sweepFolder(int folderFd, const QString &folderPath, int depth, QStringList *removed)
{
    DIR *dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int fd = ::dirfd(dir);
    for (const std::string &name : names) {
        struct stat info;
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QString path = folderPath + QLatin1Char('/') + QFile::decodeName(name.c_str());
        if (S_ISDIR(info.st_mode)) {
            if (depth >= MaxDepth)
                continue;
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                sweepFolder(sub, path, depth + 1, removed);
        } else if (S_ISREG(info.st_mode) && WholeFile::isLeftoverName(QFile::decodeName(name.c_str()))) {
            if (::unlinkat(fd, name.c_str(), 0) == 0)
                removed->append(path);
        }
    }
    ::closedir(dir);
}
} // namespace

bool WholeFile::isLeftoverName(const QString &fileName)
{
    const int dot = fileName.size() - RandomLetters - 1;
    if (dot < 1 || fileName.at(dot) != QLatin1Char('.'))
        return false;
    for (int i = dot + 1; i < fileName.size(); ++i) {
        if (!asciiLetter(fileName.at(i)))
            return false;
    }
    // Every file the program writes has an ending ("Macro.ini", "<id>.flash"): a user's
    // "Notes.backup" is not a leftover of ours.
    const int endingDot = fileName.lastIndexOf(QLatin1Char('.'), dot - 1);
    return endingDot > 0 && endingDot < dot - 1;
}

QStringList WholeFile::removeLeftovers(const QString &root)
{
    QStringList removed;
    if (root.isEmpty())
        return removed;
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        sweepFolder(fd, root, 0, &removed);
    return removed;
}
