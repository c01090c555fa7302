// The simulation's scenario file (VARNDEL_SIM_SCENARIO), then the enumeration and
// identity reads the device list makes over whatever it set up.
#include "FuzzSupport.h"
#include "hidusb/SimulationControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QString path
        = FuzzSupport::writeScratch(QStringLiteral("scenario.json"), FuzzSupport::bytes(data, size));
    if (!SimulationControl::loadScenarioFile(path))
        return 0;
    for (const QByteArray &device : SimulationControl::devicePaths()) {
        FlashDataMap image;
        (void)SimulationControl::storedImage(device, &image);
        (void)SimulationControl::setOnline(device, true);
        (void)SimulationControl::unplug(device);
    }
    SimulationControl::reset();
    return 0;
}
