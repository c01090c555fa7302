/*
 * Builds the date and time packet, exchanges it with the opened device until a valid echo arrives,
 * and scans for picture devices. Building and sending both seal the packet with PacketChecksum,
 * which IsReplyValid recomputes over the answer. The fixed clock and the found paths are
 * file-level state that lasts between calls.
 */
#include "core/devicelink/ClockSync.h"

#include "core/devicelink/DeviceRecords.h"
#include "hidusb/HIDUsb.h"

#include <cstring>

namespace
{
QList<QByteArray> foundPaths;
QDateTime fixedMoment;
int fixedStepMs = 0;

// A reading of the fixed clock, which then moves on by its step.
QDateTime fixedReading()
{
    // Taken before the step, so the first reading is the fixed moment itself.
    const QDateTime reading = fixedMoment;
    fixedMoment = fixedMoment.addMSecs(fixedStepMs);
    return reading;
}
} // namespace

namespace ClockSync
{
QByteArray BuildPacket(const QDateTime &now)
{
    // Bytes 11..38 carry no field; zeros keep the checksum predictable.
    QByteArray packet(PacketLength, '\0');
    const QDate date = now.date();
    const QTime time = now.time();
    packet[0] = char(0x0A);
    packet[1] = char(0x00);
    packet[2] = char(0x10);
    // High byte first: 2025 is 0x07E9, stored as 0x07, 0xE9.
    packet[3] = char(date.year() >> 8);
    packet[4] = char(date.year() & 0xFF);
    packet[5] = char(date.month());
    packet[6] = char(date.day());
    packet[7] = char(time.hour());
    packet[8] = char(time.minute());
    packet[9] = char(time.second());
    packet[10] = char(date.dayOfWeek());
    // Set last, since the sum covers every byte before it.
    packet[ChecksumOffset] = char(PacketChecksum(packet));
    return packet;
}

uint8_t PacketChecksum(const QByteArray &packet)
{
    if (packet.size() != PacketLength)
        return 0;
    uint8_t sum = 0;
    for (int i = 0; i < ChecksumOffset; ++i)
        sum = uint8_t(sum + uint8_t(packet.at(i)));
    // With only the leading 0x0A and 0x10 set, the sum is 0x1A and the result 0x3B.
    return uint8_t(0x55 - sum);
}

bool IsReplyValid(const QByteArray &reply)
{
    // The length is tested first because at() must not index past a shorter reply.
    return reply.size() == PacketLength && uint8_t(reply.at(ChecksumOffset)) == PacketChecksum(reply);
}

QByteArray SendPacket(QByteArray packet)
{
    if (packet.size() != PacketLength)
        return QByteArray();
    packet[ChecksumOffset] = char(PacketChecksum(packet));
    QByteArray reply(PacketLength, '\0');
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        // Cleared so that an earlier attempt's bytes cannot pass as this answer; all zeros fail
        // too, as their checksum would be 0x55.
        reply.fill('\0');
        const bool answered
            = UsbFinderC_ReadWriteDeviceData(reinterpret_cast<const uint8_t *>(packet.constData()),
                reinterpret_cast<uint8_t *>(reply.data()), PacketLength);
        // The echo is compared up to the day; the time bytes are left to the checksum.
        if (answered && IsReplyValid(reply) && reply.left(7) == packet.left(7))
            return reply;
    }
    return QByteArray();
}

QDateTime LocalNow()
{
    return fixedMoment.isValid() ? fixedReading() : QDateTime::currentDateTime();
}

void FixLocalTime(const QDateTime &moment, int msPerReading)
{
    fixedMoment = moment;
    fixedStepMs = msPerReading;
}

QList<QByteArray> pictureDevicePaths()
{
    return foundPaths;
}

int FindPictureDevices()
{
    foundPaths.clear();
    // The vendor ids of Config.ini: the scan with an empty vendor id found nothing.
    const DeviceIdLists ids = ReadDeviceIdLists();
    for (const QString &vid : ids.vendorIds) {
        for (const QString &pid : ids.productIds) {
            int count = 0;
            const char *const *paths = UsbFinderC_FindHidDevicesByDeviceId(
                vid.toLatin1().constData(), pid.toLatin1().constData(), 1, 8, &count);
            for (int i = 0; paths && i < count; ++i) {
                // QByteArray copies the text, so the list does not depend on the library's array.
                if (paths[i])
                    foundPaths.append(QByteArray(paths[i]));
            }
        }
    }
    return foundPaths.size();
}
} // namespace ClockSync
