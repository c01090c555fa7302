#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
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

// The config home's Software folder, where the firmware records are kept, moved to a
// folder of the user's elsewhere with a link left at its name, as a user may make it:
// the program must write nothing through it. The link goes and the folder comes back
// with the object.
class LinkedSoftwareFolder
{
public:
    LinkedSoftwareFolder();
    ~LinkedSoftwareFolder();
    LinkedSoftwareFolder(const LinkedSoftwareFolder &) = delete;
    LinkedSoftwareFolder &operator=(const LinkedSoftwareFolder &) = delete;

    // Whether the link stands in the folder's place.
    bool holds() const { return m_holds; }

private:
    QTemporaryDir m_elsewhere;
    QString m_software;
    bool m_holds = false;
};
