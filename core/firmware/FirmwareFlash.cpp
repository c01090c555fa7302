#include "core/firmware/FirmwareFlash.h"

#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/firmware/UpgradeProtocol.h"
#include "hidusb/HIDUsb.h"

namespace
{
const int LibraryUpgradeArgument = 10000;
} // namespace

FirmwareFlash::FirmwareFlash(std::function<void()> onStall, QObject *watchdogParent)
    : m_watchdog(new UpgradeWatchdog(std::move(onStall), watchdogParent))
{
}

bool FirmwareFlash::take(const QList<QByteArray> &images)
{
    m_image = images.isEmpty() ? QByteArray() : images.first();
    return !m_image.isEmpty();
}

bool FirmwareFlash::start(int imageType, int receiverClass, int cid, int mid, Callback callback)
{
    m_own = { imageType, receiverClass, cid, mid };
    bool recorded = false;
    m_recordBefore = FirmwareRegistry::MarkFlashStarting(imageType, receiverClass, cid, mid, &recorded);
    // Without its record a flash cut short by a power loss leaves a device in boot mode
    // that nothing offers to repair: such a flash does not start.
    m_recordRefused = !recorded;
    if (!recorded)
        return false;
    m_watchdog->arm();
    const bool started = UsbUpgrade_Start(reinterpret_cast<const uint8_t *>(m_image.constData()),
        m_image.size(), callback, LibraryUpgradeArgument);
    if (!started) {
        m_watchdog->disarm();
        FirmwareRegistry::RestoreUpdateFailInfo(m_recordBefore);
    }
    return started;
}

bool FirmwareFlash::succeeded()
{
    // A mouse of the model in boot mode would have taken the image, so a mouse record of
    // the model is this mouse's whatever receiver class it names; a receiver of another
    // class takes another image and stays broken.
    const int recordClass = m_own.imageType == FirmwareImage::MouseType
        ? m_recordBefore.section(QLatin1Char(','), 1, 1).toInt()
        : m_own.receiverClass;
    const bool own = m_recordBefore.isEmpty()
        || FirmwareRegistry::RecordIs(m_recordBefore, m_own.imageType, recordClass, m_own.cid, m_own.mid);
    return own ? FirmwareRegistry::RemoveUpdateFailInfo()
               : FirmwareRegistry::RestoreUpdateFailInfo(m_recordBefore);
}

void FirmwareFlash::heard()
{
    m_watchdog->arm();
}

void FirmwareFlash::disarm()
{
    m_watchdog->disarm();
}

void FirmwareFlash::finish()
{
    m_image.clear();
    m_recordRefused = false;
    m_watchdog->disarm();
}
