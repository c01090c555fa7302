// A simulated mouse's flash file, and the settings dump codec it holds four dumps of:
// the input read as a flash file and, on its own, as a dump.
#include "FuzzSupport.h"
#include "hidusb/SettingsDumpCodec.h"
#include "hidusb/SimulationControl.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QByteArray input = FuzzSupport::bytes(data, size);

    FlashDataMap image;
    if (SettingsDumpCodec::decode(data, int(size), &image)) {
        // Whatever decodes encodes again to a dump that decodes to the same image.
        QByteArray dump;
        if (SettingsDumpCodec::encode(image, &dump)) {
            FlashDataMap again;
            if (!SettingsDumpCodec::decode(
                    reinterpret_cast<const uint8_t *>(dump.constData()), dump.size(), &again)
                || std::memcmp(&image, &again, sizeof(image)) != 0)
                std::abort();
        }
    }

    static bool emptied = false;
    if (!emptied) {
        SimulationControl::reset();
        emptied = true;
    }
    FuzzSupport::writeFile(SimulationControl::flashFolder() + QStringLiteral("fuzzmouse.flash"), input);
    SimulationControl::addMouse(QStringLiteral("fuzzmouse"), 1);
    (void)SimulationControl::storedImage("fuzzmouse", &image);
    return 0;
}
