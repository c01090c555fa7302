#include "devicelink/ReceiverModes.h"

int receiverRateCode(uint8_t mode)
{
    switch (mode) {
    case 0:
        return 1;
    case 4:
        return 2;
    case 1:
        return 4;
    case 5:
    case 3:
        return 8;
    default:
        return 0;
    }
}

QString receiverModelKey(int rateCode)
{
    switch (rateCode) {
    case 1:
        return QStringLiteral("DM");
    case 2:
        return QStringLiteral("D2M");
    case 4:
        return QStringLiteral("D4M");
    case 8:
        return QStringLiteral("D8M");
    default:
        return QString();
    }
}
