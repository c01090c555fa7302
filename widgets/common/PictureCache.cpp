#include "widgets/common/PictureCache.h"

#include "core/settings/PictureFile.h"

#include <thread>

PictureCache &PictureCache::instance()
{
    // Never destroyed: the windows that show its pictures stay until the process ends,
    // and freeing them one by one would only hold the exit up.
    static PictureCache *cache = new PictureCache;
    return *cache;
}

void PictureCache::preload(const QStringList &paths)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    bool added = false;
    for (const QString &path : paths) {
        if (m_pending.contains(path) || m_images.contains(path) || m_pixmaps.contains(path))
            continue;
        m_pending.append(path);
        added = true;
    }
    // A decoder still running takes the new files in turn.
    if (!added || m_decoding)
        return;
    m_decoding = true;
    std::thread([this] { decodePending(); }).detach();
}

void PictureCache::decodePending()
{
    for (;;) {
        QString path;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_pending.isEmpty()) {
                m_decoding = false;
                return;
            }
            path = m_pending.first();
        }
        QImage image = PictureFile::read(path);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_images.insert(path, image);
        m_pending.removeOne(path);
        m_decoded.notify_all();
    }
}

QPixmap PictureCache::pixmap(const QString &path)
{
    const auto cached = m_pixmaps.constFind(path);
    if (cached != m_pixmaps.constEnd())
        return *cached;
    QImage image;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_decoded.wait(lock, [&] { return !m_pending.contains(path); });
        image = m_images.take(path);
    }
    // A picture the thread did not give (never handed to it, or its decode failed) is
    // decoded here, under the same bounds.
    if (image.isNull())
        image = PictureFile::read(path);
    const QPixmap picture = QPixmap::fromImage(std::move(image));
    m_pixmaps.insert(path, picture);
    return picture;
}
