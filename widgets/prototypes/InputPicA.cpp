#include "widgets/prototypes/InputPicA.h"
#include "ui_InputPicA.h"

#include "core/devicelink/ClockSync.h"
#include "core/hub/PostMsg.h"
#include "core/platform/TimeScale.h"
#include "hidusb/HIDUsb.h"
#include "widgets/prototypes/ScreenPictureSkin.h"

#include <QTimer>

InputPicA::InputPicA(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::InputPicA)
{
    ui->setupUi(this);
    syncTimer = new QTimer(this);
    connect(syncTimer, &QTimer::timeout, this, &InputPicA::onEraseChipTimeTimer);
    syncTimer->setInterval(TimeScale::scaled(200));
    buttonGroup = ScreenPictureSkin::setUpDialog(this, ScreenPictureSkin::widgetsOf(ui), &pictureDir);
}

InputPicA::~InputPicA()
{
    delete ui;
}

void InputPicA::SlotAllLanguage(int)
{
}

void InputPicA::on_CloseButton_clicked()
{
    emit PostMsg::Instance()->SigButtonCheck();
    close();
}

void InputPicA::on_Input_clicked()
{
}

bool InputPicA::syncRunning() const
{
    return syncTimer->isActive();
}

void InputPicA::StartClockSync(bool on)
{
    if (!on)
        return;
    sendPaused = false;
    tickCount = 0;
    syncTimer->start();
    // A scan of our own: registering a hot-plug callback would replace the one the
    // shown page relies on.
    ClockSync::FindPictureDevices();
}

void InputPicA::onEraseChipTimeTimer()
{
    if (sendPaused) {
        tickCount = 0;
        return;
    }
    if (++tickCount != TicksPerSend)
        return;
    tickCount = 0;
    // Plugged or unplugged since the last send: look again.
    ClockSync::FindPictureDevices();
    const QList<QByteArray> paths = ClockSync::pictureDevicePaths();
    if (paths.isEmpty())
        return;
    if (!UsbFinderC_OpenDevice(paths.first().constData()))
        return;
    SendPacket(ClockSync::BuildPacket(ClockSync::LocalNow()).left(packetLength));
}

QByteArray InputPicA::SendPacket(const QByteArray &packet)
{
    return ClockSync::SendPacket(packet);
}

uint8_t InputPicA::PacketChecksum(const QByteArray &packet)
{
    return ClockSync::PacketChecksum(packet);
}

bool InputPicA::IsReplyValid(const QByteArray &reply)
{
    return ClockSync::IsReplyValid(reply);
}
