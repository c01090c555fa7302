#include "FloodWatch.h"

#include "hidusb/SimulationControl.h"

namespace FloodWatch
{
const char *const Questions[8] = { "UsbServer_ReadAllFlashData", "UsbServer_ReadCurrentDPI",
    "UsbServer_ReadReportRate", "UsbServer_ReadLedBar", "UsbServer_ReadDPILed", "UsbServer_ReadBatteryLevel",
    "UsbServer_ReadVersion", "UsbServer_ReadConfig" };

const char *const DeviceWrites[11] = { "ProtocolDataUpdate", "UsbServer_SetBatteryOptimizeEnable",
    "UsbFinderC_Set4KDongleRGB", "UsbFinderC_SetLongRangeMode", "UsbFinderC_SetDongleRGBBarMode",
    "UsbFinderC_SetDongleIndicatorLed", "UsbServer_SetCurrentConfig", "UsbServer_SetClearSetting",
    "UsbServer_SetPCDriverStatus", "UsbServerC_Start", "UsbServer_Exit" };

const char *const DeviceQuestions[6] = { "UsbFinderC_GetDeviceInfo", "UsbFinderC_GetVersion",
    "UsbFinderC_Get4KDongleRGBValue", "UsbFinderC_GetLongRangeMode", "UsbFinderC_GetDongleRGBBarMode",
    "UsbFinderC_GetDongleIndicatorLed" };

int deviceWritesMade()
{
    int made = 0;
    for (const char *write : DeviceWrites)
        made += SimulationControl::callCount(write);
    return made;
}

QByteArray deviceWriteCounts()
{
    QByteArray counts;
    for (const char *write : DeviceWrites) {
        const int made = SimulationControl::callCount(write);
        if (made > 0)
            counts += QByteArray(" ") + write + "=" + QByteArray::number(made);
    }
    return counts;
}

int questionsAsked()
{
    int asked = 0;
    for (const char *question : Questions)
        asked += SimulationControl::callCount(question);
    return asked;
}

QByteArray questionCounts()
{
    QByteArray counts;
    for (const char *question : Questions)
        counts
            += QByteArray(" ") + question + "=" + QByteArray::number(SimulationControl::callCount(question));
    return counts
        + " ProtocolDataUpdate=" + QByteArray::number(SimulationControl::callCount("ProtocolDataUpdate"));
}

LoopGaps::LoopGaps()
{
    m_since.start();
    QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = qMax(m_longest, m_since.restart()); });
    m_timer.start(10);
}
} // namespace FloodWatch
