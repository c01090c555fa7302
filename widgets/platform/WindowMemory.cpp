#include "widgets/platform/WindowMemory.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace WindowMemory
{
void prepareFirstPaint(QWidget *window)
{
    // Creates the native window, and with it the backing store show() would create.
    window->winId();
    QBackingStore *store = window->backingStore();
    if (!store)
        return;
    store->resize(window->size());
    QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return;
    const QImage *image = static_cast<const QImage *>(device);
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(image->constBits());
    const uintptr_t first = (start + page - 1) & ~(page - 1);
    const uintptr_t last = (start + uintptr_t(image->sizeInBytes())) & ~(page - 1);
    if (last <= first)
        return;
    // Populating only maps pages in, never changes what they hold: should the image be
    // replaced meanwhile, or the kernel not know the advice, nothing but the gain is lost.
    // Detached, as it ends on its own within a millisecond.
    std::thread([first, last] {
        madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE);
    }).detach();
}
} // namespace WindowMemory
