/*
 * Remembers which binding and profile the held image came from, and files it under that profile
 * when the mouse moves to another.
 */
#include "core/devicelink/ImageOwnership.h"

void ImageOwnership::take(quint64 binding, int mouseProfile)
{
    owned = true;
    ownerBinding = binding;
    imageProfile = mouseProfile;
    otherProfile = false;
}

void ImageOwnership::profileLeft(int profile, const FlashDataMap &image, quint64 binding, bool cleared)
{
    if (profile == imageProfile)
        return;
    const bool ownImage = owned && ownerBinding == binding && imageProfile >= 0 && !cleared;
    // Only the first change after take() files the image: going from profile 1 to 2 to 3 stores it
    // once, under 1.
    if (!otherProfile && ownImage)
        leftProfiles[imageProfile] = image;
    otherProfile = true;
}

QVector<FlashDataMap> ImageOwnership::otherProfileImages(int mouseProfile) const
{
    QVector<FlashDataMap> images;
    for (const auto &left : leftProfiles)
        if (left.first != mouseProfile && !(left.first == imageProfile && !otherProfile))
            images.append(left.second);
    return images;
}
