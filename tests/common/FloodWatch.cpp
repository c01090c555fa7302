#include "FloodWatch.h"

#include "hidusb/SimulationControl.h"

namespace FloodWatch
{
const char *const Questions[8] = { "UsbServer_ReadAllFlashData", "UsbServer_ReadCurrentDPI",
    "UsbServer_ReadReportRate", "UsbServer_ReadLedBar", "UsbServer_ReadDPILed", "UsbServer_ReadBatteryLevel",
    "UsbServer_ReadVersion", "UsbServer_ReadConfig" };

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
