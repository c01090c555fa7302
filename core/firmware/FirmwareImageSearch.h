#pragma once

#include <QByteArray>
#include <QString>

// Finds the image in <appDir>/bin that fits a device and tells whether its version
// differs from the one the device runs.
class FirmwareImageSearch
{
public:
    enum Mode {
        // The settings page's search: an image whose version text differs but reads as
        // the same decimal number as the running one ends the search.
        StopOnSameNumber,
        // The repair dialog's search: only an equal version text is passed over.
        TextOnly,
    };

    // currentVersion is the running version in "v1.0A" form, or empty to accept any
    // version. found receives the last fitting file's bytes (left alone when none fits);
    // an unreadable file ends the search with false.
    static bool Find(uint8_t type, const QString &currentVersion, const QString &modelName, uint8_t cid,
        uint8_t mid, Mode mode, QByteArray *found);

    // <appDir>/bin, unless tests pointed the search at a folder of their own.
    static QString BinFolder();
    static void SetBinFolder(const QString &folder);
};
