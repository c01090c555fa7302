#pragma once

#include "hidusb/FlashDataMap.h"

#include <QVector>
#include <QtGlobal>
#include <map>

// Whose image the settings image holds (the binding and the profile it was read from),
// and the image last held of each profile the bound mouse has left. Nothing is written
// back from an image that is not the bound mouse's own for the profile it has now.
class ImageOwnership
{
public:
    // The image was read from the device of binding since it was bound (any image while
    // nothing is bound).
    bool ofBinding(bool bound, quint64 binding) const { return !bound || (owned && ownerBinding == binding); }
    // A full image of binding, of the mouse's profile, is taken.
    void take(quint64 binding, int mouseProfile);
    // The mouse named profile, other than the image's: the image held is kept as that
    // profile's if it is the mouse's own (read over binding, of a known profile, not
    // cleared since), and is another profile's from now on.
    void profileLeft(int profile, const FlashDataMap &image, quint64 binding, bool cleared);
    // The images of the profiles left, but for the mouse's profile and the image's own.
    QVector<FlashDataMap> otherProfileImages(int mouseProfile) const;

    bool owned = false;
    quint64 ownerBinding = 0;
    int imageProfile = -1;
    bool otherProfile = false; // the mouse has left the image's profile
    // The image last held of each profile the bound mouse has left, our writes included:
    // a macro page command reaches only the profile on show, and must not leave the
    // others' keys on a macro whose file it changed.
    std::map<int, FlashDataMap> leftProfiles;
    bool sendBackOwed = false; // a full image to go back once the mouse names its profile
};
