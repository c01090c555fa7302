// A scenario file's application entries as start-up reads them: the firmware folder,
// relative to the file, and a failed upgrade to put on record.
#include "FuzzSupport.h"
#include "core/app/StartupScenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QString path
        = FuzzSupport::writeScratch(QStringLiteral("scenario.json"), FuzzSupport::bytes(data, size));
    (void)StartupScenario::apply(path);
    return 0;
}
