// The firmware records' key file (the registry's .conf): the mouse versions and the
// failed-upgrade record, read, written and read back.
#include "FuzzSupport.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/platform/Registry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QByteArray input = FuzzSupport::bytes(data, size);
    FuzzSupport::writeFile(openFirmwareRegistry()->fileName(), input);
    (void)FirmwareRegistry::ReadUpdateFailInfo().split(QLatin1Char(','));
    for (int drive = 0; drive < 3; ++drive)
        (void)FirmwareRegistry::ReadMouseVersion(drive);
    // Latin-1 turns each byte into one character, so control characters and separators from the
    // input reach the stored version too.
    const QString version = QString::fromLatin1(input.left(16));
    FirmwareRegistry::WriteMouseVersion(0, version);
    FirmwareRegistry::WriteUpdateFailInfo(211, 4, 23, 4);
    // The values just written must win over whatever the damaged file held; the four numbers come
    // back joined by commas in argument order.
    if (FirmwareRegistry::ReadMouseVersion(0) != version
        || FirmwareRegistry::ReadUpdateFailInfo() != QStringLiteral("211,4,23,4"))
        std::abort();
    FirmwareRegistry::RemoveUpdateFailInfo();
    // After removal, no older record from the input may show through.
    if (!FirmwareRegistry::ReadUpdateFailInfo().isEmpty())
        std::abort();
    return 0;
}
