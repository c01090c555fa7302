#pragma once

#include "hidusb/HIDUsb.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class QThread;

// The device library against its simulated receiver and mouse, for its test programs:
// each test starts bound to the default scenario's receiver with its events recorded
// (`recordEvent`), and ends with the library stopped and idle. The test classes derive
// from it; QTest runs its init and cleanup for them.
namespace LibraryEvents
{
extern const QByteArray Receiver; // the default scenario's bound receiver
extern const QByteArray Wired; // its mouse on the cable

struct Event {
    QByteArray header;
    QByteArray payload;
    QThread *thread;
};

// The last full settings image an event carried, as the library parsed it.
extern FlashDataMap parsedImage;
extern bool parsedOk;

// The device-event callback that records each event (and parses a full image).
void recordEvent(const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength);
QList<Event> takeEvents();
int eventCount();

KeyEvent keyEvent(uint8_t action, uint8_t type, uint16_t code, uint32_t delay);
// Macros on all twelve keys, each with 70 events and a 30-byte name.
FlashDataMap imageWithFullMacros(uint32_t baseDelay);
} // namespace LibraryEvents

class DeviceLibraryFixture : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
};
