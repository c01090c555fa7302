/*
 * Exposes the flash writer's flushAll() as a plain C function.
 */
#include "ProcessEnd.h"

#include "FlashWriter.h"

void HIDUsb_WritePendingNow()
{
    FlashWriter::flushAll();
}
