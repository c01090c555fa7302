#pragma once

#include "widgets/prototypes/MyThread.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

class QButtonGroup;
class QTimer;

namespace Ui
{
class InputPicA;
}

// The screen-picture dialog of a device with a 1080 x 1920 picture screen: screen
// switch, brightness, four picture slots, import and export. It also carries the
// clock synchronisation of that device: once started, every 50th tick of a 200 ms
// timer (10 seconds) rescans for the device and sends it the local time.
//
// The settings page holds one, unshown; nothing in its form writes to a device.
class InputPicA : public QDialog
{
    Q_OBJECT
public:
    static constexpr int TicksPerSend = 50;

    explicit InputPicA(QWidget *parent = nullptr);
    ~InputPicA() override;

    // Starts the clock synchronisation when `on`; false does nothing, and nothing stops
    // it but the dialog's end. The application's own hot-plug callback stays registered:
    // the device is looked for again before each send.
    void StartClockSync(bool on);
    // Completes and sends one packet, up to five attempts; the accepted reply or empty.
    QByteArray SendPacket(const QByteArray &packet);
    static uint8_t PacketChecksum(const QByteArray &packet);
    static bool IsReplyValid(const QByteArray &reply);

    bool syncRunning() const;
    int ticks() const { return tickCount; }
    MyThread &worker() { return thread; }

public slots:
    // The dialog keeps the form's texts in every language.
    void SlotAllLanguage(int index);
    void on_CloseButton_clicked();
    void onEraseChipTimeTimer();
    void on_Input_clicked();

private:
    Ui::InputPicA *ui;
    QString pictureDir;
    QButtonGroup *buttonGroup = nullptr;
    QTimer *syncTimer = nullptr;
    bool sendPaused = false;
    int tickCount = 0;
    int packetLength = 40;
    MyThread thread;
};
