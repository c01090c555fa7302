#include "widgets/platform/SystemTray.h"

#include <QSystemTrayIcon>

namespace
{
enum class Pinned { No, Available, Missing };
Pinned pinned = Pinned::No;
} // namespace

bool SystemTray::available()
{
    if (pinned != Pinned::No)
        return pinned == Pinned::Available;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTray::pin(bool available)
{
    pinned = available ? Pinned::Available : Pinned::Missing;
}

void SystemTray::unpin()
{
    pinned = Pinned::No;
}
