// Before its first show, the top window's backing store is sized and its pages are
// mapped in off the GUI thread; the first paint then draws into those same pages.
#include "WaitUntil.h"
#include "widgets/platform/WindowMemory.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>
#include <QtTest>

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace
{
const uintptr_t Page = uintptr_t(sysconf(_SC_PAGESIZE));

// Whether this kernel can map pages in on advice (Linux 5.14 and later).
bool kernelPopulates()
{
    void *probe = mmap(nullptr, Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        return false;
    const bool populates = madvise(probe, Page, MADV_POPULATE_WRITE) == 0;
    munmap(probe, Page);
    return populates;
}

// The pages wholly inside the image, which are the ones it can map in.
int pagesNotMapped(const QImage &image)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(image.constBits());
    const uintptr_t first = (start + Page - 1) & ~(Page - 1);
    const uintptr_t last = (start + uintptr_t(image.sizeInBytes())) & ~(Page - 1);
    std::vector<unsigned char> resident((last - first) / Page);
    if (mincore(reinterpret_cast<void *>(first), last - first, resident.data()) != 0)
        return -1;
    int missing = 0;
    for (unsigned char page : resident)
        missing += (page & 1) ? 0 : 1;
    return missing;
}
} // namespace

class TestWindowMemory : public QObject
{
    Q_OBJECT
private slots:
    void theFirstPaintDrawsIntoPagesAlreadyMapped()
    {
        QWidget window;
        window.resize(1020, 700);
        WindowMemory::prepareFirstPaint(&window);

        QBackingStore *store = window.backingStore();
        QVERIFY(store);
        QCOMPARE(store->size(), window.size());
        QPaintDevice *device = store->paintDevice();
        QVERIFY(device);
        QCOMPARE(device->devType(), int(QInternal::Image));
        const QImage *image = static_cast<const QImage *>(device);
        const uchar *bits = image->constBits();
        if (kernelPopulates()) {
            WAIT_VERIFY2_WITH_TIMEOUT(pagesNotMapped(*image) == 0,
                qPrintable(QStringLiteral("%1 pages of the window's picture not mapped in")
                               .arg(pagesNotMapped(*image))),
                5000);
        }

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.repaint();
        // Not sized again at show: the pages mapped in are the ones painted.
        QCOMPARE(static_cast<const QImage *>(store->paintDevice())->constBits(), bits);
    }
};

QTEST_MAIN(TestWindowMemory)
#include "tst_windowmemory.moc"
