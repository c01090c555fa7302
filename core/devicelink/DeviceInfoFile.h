#pragma once

#include "core/hub/DeviceAllInfo.h"
#include "hidusb/FlashDataMap.h"

#include <QString>

// The per-model cache of the settings image in the Device_Info folder. It fills the
// pages while the mouse is offline. A file holds one QDataStream byte block: a u32
// big-endian length (10448) and the image, 10452 bytes in all.
class DeviceInfoFile
{
public:
    // "Device_CID<cid>_MID<mid>.bin" from the device's ids, two upper-case hex digits each.
    static QString CacheName(const DeviceAllInfo &device);
    // Device_Info folder + name; empty for a name that could leave the folder.
    static QString CachePath(const QString &name);
    // Far more than the one image a cache file holds.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;
};

// Zeroes destination, then fills it from the cache file. A block shorter than the
// image counts as no cache, and so does an image with values no mouse holds
// (ImageRanges); a longer one fills exactly the image.
bool ReadDeviceInfoFile(const QString &name, FlashDataMap *destination);
// Writes the whole file or leaves the old one and returns false: the cache is only a
// stand-in for the mouse, so its callers go on without it (the reason goes to the log).
bool WriteDeviceInfoFile(const QString &name, const FlashDataMap &image);
// Removes the cache of a model whose mouse has reset itself: until its new image is read,
// the mouse holds the factory values, which an opening without a cache shows. Done as
// the mouse clears, not only as the window leaves it: a window that leaves another way
// (the device pulled out, the process ended) would otherwise leave the settings the
// reset removed, shown at the next opening while the mouse sleeps. False when a cache
// is still there (a read-only folder, a link, which is never followed): its callers tell
// the user, since the old settings may show again.
bool RemoveDeviceInfoFile(const QString &name);
// The folder of the caches, as the user is told it.
QString DeviceInfoFolder();
// Saves the settings image as the cache of the opened mouse's model, as the window
// leaves it: only the mouse's own image, read since it was bound, of the profile it has
// now. A mouse that has reset itself and whose new image is not read yet holds the
// factory values, which an opening without a cache shows: its cache goes. Any other
// image leaves the cache as it is.
void SaveOpenedDeviceCache();
