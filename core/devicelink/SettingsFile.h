#pragma once

#include "hidusb/FlashDataMap.h"

#include <QByteArray>
#include <QString>

// The settings export file: three data-stream byte blocks (a big-endian u32 length,
// then the bytes): the tag "Reriv" and the sensor id, each zero-filled to 12 bytes,
// then the 10448-byte settings image. A well-formed file is 10484 bytes long.
class SettingsFile
{
public:
    enum Result {
        Accepted = 0,
        // Unreadable, wrong tag, a block of the wrong length, or values no mouse holds
        // (ImageRanges).
        NotSettingsFile = 1,
        // Another sensor, or DPI stages this device cannot hold.
        OtherDevice = 2,
    };

    static constexpr int FileSize = 10484;

    // Checks bytes against the device (its Sensor text and DPIMaxGrade); image is
    // written only when the file is accepted.
    static Result parse(const QByteArray &bytes, const QString &sensor, int maxStages, FlashDataMap *image);
    static Result read(const QString &path, const QString &sensor, int maxStages, FlashDataMap *image);

    static QByteArray compose(const FlashDataMap &image, const QString &sensor);
    // Written whole: a failed write leaves the old file.
    static bool write(const QString &path, const FlashDataMap &image, const QString &sensor);
};
