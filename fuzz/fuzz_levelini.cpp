// usersetting/SensorPage/Level.ini, the DPI stage count last shown.
#include "FuzzSupport.h"
#include "core/settings/LevelFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    // The same bytes are parsed directly and then through a file, so both ways in are exercised.
    const QByteArray input = FuzzSupport::bytes(data, size);
    (void)LevelFile::parse(input);
    (void)LevelFile::read(FuzzSupport::writeScratch(QStringLiteral("Level.ini"), input));
    return 0;
}
