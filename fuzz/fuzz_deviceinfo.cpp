// The per-model image cache under the data folder.
#include "FuzzSupport.h"
#include "core/devicelink/DeviceInfoFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QString name = QStringLiteral("Device_CID17_MID01.bin");
    FuzzSupport::writeFile(DeviceInfoFile::CachePath(name), FuzzSupport::bytes(data, size));
    FlashDataMap image;
    // The image is looked at only when the reader accepts the file; a refused input simply ends
    // the run.
    if (ReadDeviceInfoFile(name, &image))
        (void)image.dpiStageCount;
    return 0;
}
