#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

// The first three bytes of an upgrade message, copied out of the library's buffer.
struct UpgradeMessage {
    static constexpr uint8_t UpgradeClass = 7;
    static constexpr uint8_t Progress = 1;
    static constexpr uint8_t Done = 2;
    static constexpr uint8_t Success = 1;

    uint8_t messageClass = 0;
    uint8_t kind = 0;
    // Progress in percent for kind 1, the result for kind 2.
    uint8_t value = 0;

    static UpgradeMessage FromBytes(const uint8_t *bytes);
    bool isProgress() const { return messageClass == UpgradeClass && kind == Progress; }
    bool isDone() const { return messageClass == UpgradeClass && kind == Done; }
    bool succeeded() const { return isDone() && value == Success; }
};

// The library calls upgrade and pairing callbacks on its own thread and owns their
// buffers only until the callback returns. Every such callback copies what it needs and
// hands it here: the job runs on the GUI thread, in the order posted, where all run
// state lives.
namespace UpgradeRelay
{
using Handler = void (*)(const UpgradeMessage &message);
void post(const uint8_t *message, Handler handler);
} // namespace UpgradeRelay

// How long a flash may go without a message from the library before the run counts as
// failed, on the application clock, at full length (TimeScale).
constexpr int UpgradeStallTimeoutMs = 30000;

// Fires once when a flash has been silent for UpgradeStallTimeoutMs. The owner arms it
// when an image starts and at every message, and disarms it when the run ends.
class UpgradeWatchdog : public QObject
{
public:
    explicit UpgradeWatchdog(std::function<void()> onStall, QObject *parent = nullptr);
    void arm();
    void disarm();
    bool armed() const { return m_poll.isActive(); }

private:
    void check();

    std::function<void()> m_onStall;
    QTimer m_poll;
    qint64 m_lastSign = 0;
};

// The settings page's upgrade callbacks, given to UsbUpgrade_Start with a receiver or a
// mouse image. Both feed UpgradeProtocol::HandleSettingsMessage.
void ReceiverUpgradeCallback(const uint8_t *message);
void MouseUpgradeCallback(const uint8_t *message);

namespace UpgradeProtocol
{
// The settings page's run decides which messages still belong to a flash: a refused
// start may answer late, and a run ended by its time-out takes nothing more. A filter
// that answers false drops the message; without one every message is handled.
using SettingsMessageFilter = bool (*)(const UpgradeMessage &message);
void SetSettingsMessageFilter(SettingsMessageFilter filter);
// What an image's success does to the failure record: the run knows whose record stood
// before its start. Without a keeper the record is removed. False when the config folder
// kept a record: the run's end tells that, in place of the success.
using SuccessRecordKeeper = bool (*)();
void SetSettingsRecordKeeper(SuccessRecordKeeper keeper);

// One message of the settings page's run (GUI thread): progress over the run's plan,
// the results, the version texts and the records.
void HandleSettingsMessage(const UpgradeMessage &message);

// <data folder>/Exception/UpDateLog.txt, re-created empty after every failed image.
QString UpgradeLogPath();
// False when the marker could not be written.
bool TouchUpgradeLog();

// The version text of the first image of the list; empty for an empty list.
QString FirstImageVersionText(const QList<QByteArray> &images);
} // namespace UpgradeProtocol
