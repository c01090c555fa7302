/*
 * Turns a receiver mode into its rate code, with 0 for an unknown mode, and the code into a model
 * key.
 */
#include "devicelink/ReceiverModes.h"

#include "settings/ConfigIni.h"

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
    return ConfigTable::receiverModelKey(rateCode);
}
