#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class QObject;
class UpgradeWatchdog;

// One image handed to the device library, as the settings page's runs and the repair
// run both flash it: the bytes kept whole until the run ends (a search during the run
// may refill the list they came from), the failure record written before the library
// starts, and a watchdog that ends a flash silent for too long.
class FirmwareFlash
{
public:
    using Callback = void (*)(const uint8_t *message);

    // The watchdog belongs to watchdogParent, which outlives this object.
    FirmwareFlash(std::function<void()> onStall, QObject *watchdogParent);

    // Keeps the first image of the list for the flash; false when there is none.
    bool take(const QList<QByteArray> &images);
    // Records the image as failed, so that a flash cut short by a power loss or a crash
    // still leaves its repair, arms the watchdog and hands the image to the library. The
    // same record standing already is enough; a record that is needed and cannot be
    // written refuses the start before the library sees the image;
    // a start the library refuses disarms and puts the record back as it was.
    bool start(int imageType, int receiverClass, int cid, int mid, Callback callback);
    // The last start was refused because the config folder would not take its record
    // (FirmwareRegistry::Folder()); until the run is finished.
    bool recordRefused() const { return m_recordRefused; }
    // The image is in: the record of the device it went to goes, and a record of another
    // device that stood before the start is put back, so that device keeps its repair.
    // False when the config folder kept the record of the image (it then reads as none,
    // FirmwareRegistry::RemoveUpdateFailInfo) or would not take the other one back.
    bool succeeded();
    // A message of the flash: the silence counts from now.
    void heard();
    void disarm();
    // The run is over: no watchdog, no image.
    void finish();
    // The failure record as it stood before the image in flight started.
    const QString &recordBefore() const { return m_recordBefore; }

private:
    UpgradeWatchdog *m_watchdog;
    QByteArray m_image;
    QString m_recordBefore;
    bool m_recordRefused = false;
    // The record the start wrote.
    struct Record {
        int imageType = 0;
        int receiverClass = 0;
        int cid = 0;
        int mid = 0;
    } m_own;
};
