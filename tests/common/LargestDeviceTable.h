#pragma once

#include "io/IniFile.h"

#include <QByteArray>

// A device table as large as its reader takes: tens of thousands of models, the one a
// device names (MID=4) the last, model number `*models`. Shared by the test that holds the lookup's work and the
// benchmark that times it.
inline QByteArray largestDeviceTable(int *models)
{
    QByteArray table = "[Option]\nCID=MjM=\nDeviceTotal=";
    QByteArray drives;
    *models = 0;
    while (drives.size() < IniFile::DefaultLimit - 1024)
        drives += "[Drive" + QByteArray::number(++*models) + "]\nMID=9\n";
    drives += "[Drive" + QByteArray::number(++*models) + "]\nMID=4\n";
    return table + QByteArray::number(*models) + "\n" + drives;
}
