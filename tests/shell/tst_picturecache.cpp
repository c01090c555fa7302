// The picture cache: pictures decoded on its own thread are the files' pictures, and a
// picture never handed to that thread is decoded on the spot.
#include "core/platform/AppPaths.h"
#include "widgets/common/PictureCache.h"

#include <QApplication>
#include <QTest>

namespace
{
QString picture(const char *name)
{
    return AppDir() + QStringLiteral("/Picture/") + QLatin1String(name);
}
} // namespace

class TestPictureCache : public QObject
{
    Q_OBJECT

private slots:
    void preloadedPicturesAreTheFilesPictures()
    {
        const QStringList files { picture("DialogChange/MainBack.png"), picture("Dialog/BackGround2.png"),
            picture("Dialog/BackGround.png") };
        PictureCache::instance().preload(files);
        for (const QString &file : files) {
            const QPixmap got = PictureCache::instance().pixmap(file);
            QVERIFY2(!got.isNull(), qPrintable(file));
            QCOMPARE(got.toImage().convertToFormat(QImage::Format_ARGB32),
                QImage(file).convertToFormat(QImage::Format_ARGB32));
            // Decoded once: the same picture comes back.
            QCOMPARE(PictureCache::instance().pixmap(file).cacheKey(), got.cacheKey());
        }
    }

    // The configuration window's background is handed over when that window is about to
    // show, long after the first files were decoded.
    void aLaterPreloadDecodesItsFilesToo()
    {
        const QStringList later { picture("DialogChange/OnLine0.png"), picture("Dialog/BackGround2.png"),
            picture("DialogChange/DisOnlin1.png") };
        PictureCache::instance().preload(later);
        PictureCache::instance().preload(later); // asked twice while under way: decoded once
        for (const QString &file : later) {
            const QPixmap got = PictureCache::instance().pixmap(file);
            QCOMPARE(got.toImage().convertToFormat(QImage::Format_ARGB32),
                QImage(file).convertToFormat(QImage::Format_ARGB32));
            QCOMPARE(PictureCache::instance().pixmap(file).cacheKey(), got.cacheKey());
        }
    }

    void aPictureNeverPreloadedIsDecodedOnTheSpot()
    {
        const QString file = picture("Dialog/Close.png");
        QCOMPARE(PictureCache::instance().pixmap(file).toImage().convertToFormat(QImage::Format_ARGB32),
            QImage(file).convertToFormat(QImage::Format_ARGB32));
        QVERIFY(PictureCache::instance().pixmap(picture("no-such-picture.png")).isNull());
    }
};

QTEST_MAIN(TestPictureCache)
#include "tst_picturecache.moc"
