#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>

// The clock synchronisation of a device with a picture screen: a 40-byte packet with
// the local date and time, sent through the raw exchange and answered by an echo.
namespace ClockSync
{
constexpr int PacketLength = 40;
constexpr int ChecksumOffset = PacketLength - 1;
constexpr int MaxAttempts = 5;

// The packet for a moment: 0x0A 0x00 0x10, year (high, low), month, day, hour, minute,
// second, day of the week (1 Monday .. 7 Sunday), zeros up to byte 38, the checksum in
// byte 39. All from the one moment: a second reading of the clock may fall on the next
// day, or the next year.
QByteArray BuildPacket(const QDateTime &now);
// 0x55 minus the sum of bytes 0..38, modulo 256; 0 for a packet of another length.
uint8_t PacketChecksum(const QByteArray &packet);
// A reply of the packet's length whose byte 39 is its checksum.
bool IsReplyValid(const QByteArray &reply);
// Completes the packet's checksum and sends it to the opened device, up to five times
// until a valid reply echoes bytes 0..6; returns that reply, or an empty array.
QByteArray SendPacket(QByteArray packet);

// The local date and time the packets carry. Tests fix them, and may have each reading
// move the fixed moment on as a running clock does; an invalid moment goes back to the
// system clock.
QDateTime LocalNow();
void FixLocalTime(const QDateTime &moment, int msPerReading = 0);

// The picture devices found by the last scan, in scan order (GUI thread).
QList<QByteArray> pictureDevicePaths();
// Scans for the devices of every Config.ini vendor id and product id; returns how many.
int FindPictureDevices();
} // namespace ClockSync
