#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>

// The window-sized pictures of the skin, each decoded once. Decoding one takes
// several milliseconds, so start-up hands them to a thread of their own while it
// builds the windows; a page that paints one waits only for what is still left.
class PictureCache
{
public:
    static PictureCache &instance();

    // GUI thread. Starts decoding these files, in this order, off the GUI thread,
    // after any still waiting; a file already decoded or under way is skipped.
    void preload(const QStringList &paths);
    // GUI thread. The picture of the file, decoded at most once.
    QPixmap pixmap(const QString &path);

private:
    PictureCache() = default;
    void decodePending();

    std::mutex m_mutex;
    std::condition_variable m_decoded;
    QStringList m_pending; // handed to the thread, not decoded yet
    QHash<QString, QImage> m_images; // decoded, not yet taken by the GUI thread
    QHash<QString, QPixmap> m_pixmaps;
    bool m_decoding = false; // a decoder thread is taking files from m_pending
};
