#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// A small made-up firmware image: a 728-byte header with the given fields and a few
// body bytes. Nothing in it is real firmware.
QByteArray makeFirmwareImage(
    uint8_t type, uint8_t cid, uint8_t mid, const QByteArray &model, quint32 version, int bodySize = 16);
// Writes bytes to folder/name, creating the folder.
void writeFirmwareFile(const QString &folder, const QString &name, const QByteArray &bytes);
// The plugged devices in boot mode that would take the image, as the device library
// finds them.
int bootDevicesTaking(const QByteArray &image);
