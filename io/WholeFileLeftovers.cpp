#include "io/WholeFileLeftovers.h"

#include <QFile>
#include <QRandomGenerator>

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
// No user names a file so: hidden, and the program's own word.
const char MarkText[] = ".varndel-partial-";
const QLatin1String Mark(MarkText);
const char RandomAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const int RandomAlphabetSize = int(sizeof RandomAlphabet) - 1;

static_assert(1 + int(sizeof MarkText) - 1 + RandomLetters == WholeFile::TemporaryNameExtraBytes,
    "the hidden dot, the mark and the random part");

bool randomLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

// Whether the folder holds an entry of one of these names, whatever it is.
bool holdsAny(int folderFd, const std::vector<QByteArray> &names)
{
    struct stat info;
    for (const QByteArray &name : names) {
        if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            return true;
    }
    return false;
}

// Takes folderFd over. Each entry is judged by itself, never through a link, and a
// sub-folder is opened refusing a link, so a folder swapped for one meanwhile is not
// entered; nor is one holding a keep-out mark.
void sweepFolder(int folderFd, const QString &folderPath, int depth, const std::vector<QByteArray> &keepOut,
    QStringList *removed)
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
            if (sub >= 0 && holdsAny(sub, keepOut))
                ::close(sub);
            else if (sub >= 0)
                sweepFolder(sub, path, depth + 1, keepOut, removed);
        } else if (S_ISREG(info.st_mode) && WholeFile::isLeftoverName(QFile::decodeName(name.c_str()))) {
            if (::unlinkat(fd, name.c_str(), 0) == 0)
                removed->append(path);
        }
    }
    ::closedir(dir);
}
} // namespace

QString WholeFile::temporaryName(const QString &targetName)
{
    QString name = QLatin1Char('.') + targetName + Mark;
    for (int i = 0; i < RandomLetters; ++i)
        name += QLatin1Char(RandomAlphabet[QRandomGenerator::global()->bounded(RandomAlphabetSize)]);
    return name;
}

bool WholeFile::isLeftoverName(const QString &fileName)
{
    const int markAt = fileName.size() - RandomLetters - Mark.size();
    // A hidden name, the target's name of one character at least, the mark, the random part.
    if (markAt < 2 || !fileName.startsWith(QLatin1Char('.')) || fileName.midRef(markAt, Mark.size()) != Mark)
        return false;
    for (int i = markAt + Mark.size(); i < fileName.size(); ++i) {
        if (!randomLetter(fileName.at(i)))
            return false;
    }
    return true;
}

QStringList WholeFile::removeLeftovers(const QString &root, const QStringList &keepOutMarks)
{
    QStringList removed;
    if (root.isEmpty())
        return removed;
    std::vector<QByteArray> keepOut;
    for (const QString &mark : keepOutMarks)
        keepOut.push_back(QFile::encodeName(mark));
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        sweepFolder(fd, root, 0, keepOut, &removed);
    return removed;
}
