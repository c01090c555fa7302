// The settings export file a user imports.
#include "FuzzSupport.h"
#include "core/devicelink/SettingsFile.h"

#include <cstdlib>
#include <cstring>

// Parses the input with a limit of one stage and then of eight, and aborts if an accepted image
// does not come back unchanged from compose() and a second parse(). The same bytes then go through
// the file-reading entry.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QByteArray input = FuzzSupport::bytes(data, size);
    for (int maxStages : { 1, 8 }) {
        FlashDataMap image;
        std::memset(&image, 0, sizeof(image));
        if (SettingsFile::parse(input, QStringLiteral("3395"), maxStages, &image) != SettingsFile::Accepted)
            continue;
        // An accepted image is one the writer writes again, byte for byte.
        FlashDataMap again;
        // Sensor id and stage limit match the first parse, so a refusal here concerns what
        // compose() wrote.
        if (SettingsFile::parse(SettingsFile::compose(image, QStringLiteral("3395")), QStringLiteral("3395"),
                maxStages, &again)
                != SettingsFile::Accepted
            || std::memcmp(&image, &again, sizeof(image)) != 0)
            std::abort();
    }
    const QString path = FuzzSupport::writeScratch(QStringLiteral("settings.bin"), input);
    (void)SettingsFile::read(path, QStringLiteral("3950"), 8, nullptr);
    return 0;
}
