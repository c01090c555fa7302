#pragma once

#include "DeviceBackend.h"
#include "FlashWriter.h"
#include "SimDeviceTable.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A simulated receiver-and-mouse set behind the library: wired mice, receivers of
// each class with a mouse behind them, and boot-mode devices waiting for firmware.
// Each mouse keeps its settings like flash, in a file of the simulation under the
// data folder, so they survive unplugging and new runs.
class SimulatedBackend : public DeviceBackend
{
public:
    static constexpr int ProfileCount = 4;
    // When something happened to a device: its place among the reports queued (a
    // millisecond holds many of them) and the library thread's time.
    struct Moment {
        uint64_t order = 0;
        int64_t ms = 0;
    };
    struct Mouse {
        QString id;
        int drive = 1;
        bool online = true; // the wireless link answers
        uint8_t battery = 80;
        bool charging = false;
        // A charging byte a test set that no mouse of ours sends (-1: the flag's own).
        int chargingCode = -1;
        // The profile byte the mouse names when asked, set by a test (-1: its active one).
        int profileAnswer = -1;
        uint16_t version = 0x0105;
        int activeProfile = 0;
        QByteArray profiles[ProfileCount]; // settings dumps
        uint8_t pairedAddress[3] = { 0, 0, 0 };
        // When its link went silent: an answer through a receiver queued before and due
        // after that never arrives.
        std::vector<Moment> silentAt;
    };
    enum class Kind { Wired, Receiver, Boot };
    struct Device {
        Kind kind = Kind::Receiver;
        QByteArray path;
        int receiverClass = 0;
        int drive = 1;
        QString mouseId;
        int bootType = 0; // 210 mouse, 211 receiver (boot devices)
        bool plugged = true;
        // When it was pulled out: a report queued before and due after that never arrives.
        std::vector<Moment> pulledAt;
        uint16_t release = 0x0102;
        uint8_t address[3] = { 0, 0, 0 };
        int blankIdentityAnswers = 0;
        int failedAttributeReads = 0;
        int modeOverride = -1; // a connection mode byte set by a test; -1: the kind's own
        DongleRGB rgb {};
        uint8_t lightBar[DongleLightBarSize] = {};
        uint8_t leds[DongleIndicatorLedSize] = {};
        uint8_t longRange = 0;
    };

    SimulatedBackend();
    ~SimulatedBackend() override;

    // Scenario: {"mice":[{id,drive,online,battery,charging,version}],
    //  "devices":[{kind:"wired"|"receiver"|"boot", mouse, class, drive, type, plugged, address:[a,b,c],
    //  release}]}
    bool loadScenario(const QJsonObject &scenario);
    static QJsonObject defaultScenario();

    // Control, for tests and the start-up scenario.
    QByteArray addMouse(const QString &id, int drive, bool online);
    QByteArray addDevice(
        Kind kind, const QString &mouseId, int receiverClass, int drive, int bootType, bool plugged);
    bool setPlugged(const QByteArray &path, bool plugged);
    bool setMouseOnline(const QByteArray &path, bool online);
    bool setMouseFirmware(const QByteArray &path, uint16_t version);
    int mouseFirmware(const QByteArray &path);
    bool setBattery(const QByteArray &path, int level, bool charging);
    // Answers of values our mice never send, as another firmware might.
    bool setOddBattery(const QByteArray &path, uint8_t level, uint8_t chargingCode);
    bool setLongRangeByte(const QByteArray &path, uint8_t mode);
    bool setProfileAnswer(const QByteArray &path, int profile);
    bool pressProfileButton(const QByteArray &path, int profile);
    bool setIdentityBlankAnswers(const QByteArray &path, int answers);
    bool setAttributeReadFailures(const QByteArray &path, int reads);
    bool setConnectionMode(const QByteArray &path, int mode);
    bool setPaired(const QByteArray &path, const QString &mouseId);
    void deliverEvent(const QByteArray &header, const QByteArray &payload, int delayMs = 0);
    // Every report and answer queued so far is due: none waits for a later time.
    bool eventsDue();
    void failNextSend()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_failNextSend = true;
    }
    void failReads(int count)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_readsToFail = count;
    }
    void repeatAnswers(int count)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_answersToRepeat = count > 0 ? count : 0;
    }
    void setAnswerDelay(int ms)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_answerDelayMs = ms > 0 ? ms : 0;
    }
    void failNextReceiverWrite()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_failNextReceiverWrite = true;
    }
    void corruptNextRawReplies(int replies)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_corruptRawReplies = replies > 0 ? replies : 0;
    }
    bool lastImageSent(FlashDataMap *image);
    QList<QByteArray> takeImagesTaken();
    // The active profile's image, or the given profile's (0..3).
    bool storedImage(const QByteArray &path, FlashDataMap *image, int profile = -1);
    bool setStoredImage(const QByteArray &path, const FlashDataMap &image);
    QByteArray lastRawRequest();
    void setTimings(int pairingMs, int upgradeStepMs);
    void setPairingSucceeds(bool succeeds);
    // Ends every pairing under way now, as the end of its time would; false when none was.
    bool endPairing();
    void setUpgradeFailsAt(int percent);
    QList<QByteArray> paths();
    // Flash files written since this instance was made (writes are coalesced).
    int flashWrites() const { return m_flash->filesWritten(); }

    // DeviceBackend
    QList<QByteArray> findDevices(const QByteArray &vid, const QByteArray &pid) override;
    bool usbDeviceAttributes(const QByteArray &path, uint8_t *attributes) override;
    DeviceIdentity deviceInfo(const QByteArray &path) override;
    bool online(const QByteArray &path) override;
    bool onlineWithAddress(const QByteArray &path, uint8_t *buffer, int bufferSize) override;
    uint16_t mouseVersion(const QByteArray &path) override;
    bool receiverVersion(const QByteArray &path, int *version) override;
    bool receiverRecord(const QByteArray &path, DongleRGB *record, bool write) override;
    bool receiverLightBar(const QByteArray &path, uint8_t *lightBar, bool write) override;
    bool receiverIndicatorLeds(const QByteArray &path, uint8_t *leds, bool write) override;
    bool longRangeMode(const QByteArray &path, uint8_t *mode) override;
    bool setLongRangeMode(const QByteArray &path, bool on) override;
    bool setReceiverIdToMouse(const QByteArray &path, const uint8_t *id) override;
    bool openDevice(const QByteArray &path) override;
    bool exchangeRaw(const uint8_t *request, uint8_t *reply, int length) override;
    bool start(const QByteArray &path, DeviceEventCallback callback) override;
    bool setDriverPresent(bool present) override;
    void read(char what) override;
    void exit() override;
    bool setBatteryOptimize(bool enable) override;
    bool setProfile(uint8_t profile) override;
    bool clearSettings() override;
    bool startPairing(uint8_t cid) override;
    void readPairStatus() override;
    void startUsbChanged(UsbChangedCallback callback) override;
    void stopUsbChanged() override;
    bool parseDump(const uint8_t *payload, FlashDataMap *image) override;
    bool writeImage(const FlashDataMap &image) override;
    void decodePartial(const uint8_t *payload, uint8_t *destination, int bytes) override;
    bool findBootDevices(const uint8_t *image, int imageLength, int *count) override;
    bool startUpgrade(const uint8_t *image, int imageLength, UpgradeCallback callback) override;

    static QByteArray eventHeader(uint8_t type, uint8_t subType = 0, uint8_t status = 0);
    static QString flashFolder();
    // The folder no write below follows a link in: the data folder that holds flashFolder().
    static QString flashRoot();

private:
    struct FirmwareHeader {
        uint32_t version = 0;
        int type = 0;
        uint8_t cid = 0;
        uint8_t mid = 0;
        QByteArray model;
    };
    static bool readFirmwareHeader(const uint8_t *image, int length, FirmwareHeader *header);
    bool takesImage(const Device &device, const FirmwareHeader &header, bool bootOnly) const;

    Device *device(const QByteArray &path);
    // The device at this path when it is a receiver that is plugged in; else null.
    Device *pluggedReceiver(const QByteArray &path);
    bool receiverTakesWrite(bool write);
    Mouse *mouseOf(const Device *device);
    // The mouse of the device at this path, or the mouse of this id.
    Mouse *mouseAt(const QByteArray &path);
    // Runs access on the plugged receiver at this path, unless a write is refused.
    template <typename Access> bool onReceiver(const QByteArray &path, bool write, Access access);
    void addMouseBehind(Device *device, const QString &id);
    static QByteArray batteryPayload(const Mouse &mouse);
    // The bound mouse reports that it runs another profile now, and that its settings changed.
    void reportProfileSwitch(uint8_t profile);
    static QByteArray pathFor(Kind kind, int receiverClass, int bootType, int index);
    // The mouse that answers through this path right now, or null.
    Mouse *answeringMouse(const QByteArray &path);
    void loadFlash(Mouse &mouse);
    void saveFlash(const Mouse &mouse);
    // A receiver's own options (status-LED option, light bar, LEDs, long range) are kept
    // beside the mice's flash, so they survive a new run as the mouse's settings do.
    static QString receiverOptionsPath(const Device &receiver);
    void loadReceiverOptions(Device &receiver);
    void saveReceiverOptions(const Device &receiver);
    QByteArray factoryDump(int drive) const;
    void notifyUsbChanged();
    void queueEvent(const QByteArray &header, const QByteArray &payload, int delayMs = 0);
    // A report of the device at `from`, which reaches the application only while the
    // library is bound to that device; queueEvent's reports are the bound device's, and
    // reach it only while the library holds the opening they were made under. An
    // answer a mouse sends through its receiver (`overLink`, the mouse's id) is lost when
    // the mouse goes off line before it is due.
    void queueEventFrom(const QByteArray &from, const QByteArray &header, const QByteArray &payload,
        int delayMs = 0, const QString &overLink = QString());
    // One flash in progress: the device it writes to, and whether that device was pulled
    // out meanwhile. Its steps run on the library thread; the fields change under m_mutex.
    struct UpgradeRun {
        QByteArray target;
        FirmwareHeader header;
        UpgradeCallback callback = nullptr;
        bool targetLost = false;
        bool ended = false;
    };
    // One pairing under way: the receiver it runs on and the CID it pairs. It ends once,
    // at the end of its time or earlier through endPairing(); `ended` changes under m_mutex.
    struct PairingRun {
        QByteArray receiver;
        uint8_t cid = 0;
        bool ended = false;
    };
    // Ends the run once: the receiver takes its mouse, or fails, and reports it.
    void endPairingRun(const std::shared_ptr<PairingRun> &run);
    // Ends the run once, as a success only when its device stayed; sends the done message.
    void endUpgrade(const std::shared_ptr<UpgradeRun> &run, bool success);
    void finishUpgrade(QByteArray target, FirmwareHeader header, bool success);

    std::shared_ptr<FlashWriter> m_flash = FlashWriter::create();
    mutable std::mutex m_mutex;
    SimDeviceTable m_table;
    QHash<QString, Mouse> m_mice;
    QVector<Device> m_devices;
    QByteArray m_boundPath;
    // Changes whenever the library lets its device go or opens another: a report made
    // under one opening reaches the application only while that opening holds.
    uint64_t m_binding = 0;
    DeviceEventCallback m_eventCallback = nullptr;
    UsbChangedCallback m_usbCallback = nullptr;
    QByteArray m_openedPath;
    QByteArray m_lastRaw;
    bool m_failNextSend = false;
    int m_readsToFail = 0;
    int m_answerDelayMs = 0;
    int m_answersToRepeat = 0;
    // The library thread's due time of the last report queued: reports keep the order
    // they were made in.
    int64_t m_lastEventQueuedMs = 0;
    // Counts reports queued, pulls and silences, under the lock.
    uint64_t m_moments = 0;
    bool m_failNextReceiverWrite = false;
    int m_corruptRawReplies = 0;
    bool m_hasLastImage = false;
    std::unique_ptr<FlashDataMap> m_lastImage;
    // The images devices took, oldest first, at most ImageLogLimit of them.
    QList<QByteArray> m_imageLog;
    static constexpr int ImageLogLimit = 64;
    int m_pairingMs = 1500;
    int m_upgradeStepMs = 120;
    bool m_pairingSucceeds = true;
    int m_upgradeFailsAt = -1;
    bool m_pairing = false;
    std::vector<std::shared_ptr<PairingRun>> m_pairingRuns; // under way, oldest first
    std::shared_ptr<UpgradeRun> m_upgradeRun; // the flash in progress, or null
};
