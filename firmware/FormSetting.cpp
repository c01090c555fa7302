#include "firmware/FormSetting.h"

#include "devicelink/ReceiverModes.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareImageSearch.h"
#include "firmware/UpDateRepair.h"
#include "settings/LanguageTables.h"

#include <QDir>

FormSetting::FormSetting(QWidget *parent)
    : QWidget(parent)
{
    if (!repairDialog)
        repairDialog = new UpDateRepair(nullptr);

    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    PostMsg::Connect(SIGNAL(SigSetver(int)), this, SLOT(SetVer(int)));
    PostMsg::Connect(SIGNAL(SigLabelTextB(QString, QString)), this, SLOT(SlotLabelTextB(QString, QString)));
    // The device thread and the worker wait until these have run.
    PostMsg::Connect(SIGNAL(SigRGBValue(DongleRGB *)), this, SLOT(SlotRGBValue(DongleRGB *)),
        Qt::BlockingQueuedConnection);
    PostMsg::Connect(
        SIGNAL(SigLongRangeMode(bool)), this, SLOT(SlotLongRangeMode(bool)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigForm()), this, SLOT(SlotForm()), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigFormReset()), this, SLOT(SlotFormResetForm()), Qt::BlockingQueuedConnection);
}

FormSetting::~FormSetting()
{
    // A device thread may be blocked in an emit to this page.
    PostMsg::Detach(this);
}

void FormSetting::SlotAllLanguage(int index)
{
    // Shown by the top window and the tile opener when only the mouse needs new firmware.
    wiredModeText = languageText(LanguageTables::home, QStringLiteral("WiredMode"), index);
}

// The page's controls for these come with the settings page itself.
void FormSetting::SlotRGBValue(DongleRGB * /*Rgb*/)
{
}
void FormSetting::SlotLongRangeMode(bool /*Select*/)
{
}
void FormSetting::SlotForm()
{
}
void FormSetting::SlotFormResetForm()
{
}

namespace
{

// A wired mouse with exactly one more device plugged: that device's receiver entry.
const DeviceAllInfo *receiverBesideWiredMouse(bool needClass)
{
    if (workerDeviceList.size() != 2)
        return nullptr;
    for (const DeviceAllInfo &info : workerDeviceList) {
        if (!info.receiverAddress.isEmpty() && !info.wired
            && (!needClass || receiverRateCode(info.mode) != 0))
            return &info;
    }
    return nullptr;
}
} // namespace

void FormSetting::VersionTexts(QString *receiverText, QString *mouseText) const
{
    receiverText->clear();
    mouseText->clear();
    if (!currentDevice.online) {
        *receiverText = currentDevice.usbVersion;
    } else if (currentDevice.wired) {
        if (const DeviceAllInfo *receiver = receiverBesideWiredMouse(false))
            *receiverText = receiver->usbVersion;
        *mouseText = currentDevice.mouseVersion;
    } else {
        *receiverText = currentDevice.usbVersion;
        *mouseText = currentDevice.mouseVersion;
    }
}

int FormSetting::ReceiverClass() const
{
    if (!currentDevice.wired)
        return receiverRateCode(currentDevice.mode);
    const DeviceAllInfo *receiver = receiverBesideWiredMouse(true);
    return receiver ? receiverRateCode(receiver->mode) : 0;
}

void FormSetting::SetVer(int index)
{
    PostMsg *hub = PostMsg::Instance();
    switch (index) {
    case 0: {
        QString receiverText;
        QString mouseText;
        VersionTexts(&receiverText, &mouseText);
        if (QDir(FirmwareImageSearch::BinFolder()).exists()) {
            const int receiverClass = ReceiverClass();
            mouseUpdateAvailable = CheckBinUpdateByType(FirmwareImage::MouseType, mouseText, receiverClass);
            receiverUpdateAvailable
                = CheckBinUpdateByType(FirmwareImage::ReceiverType, receiverText, receiverClass);
            emit hub->SigAddUpdate(0, mouseUpdateAvailable);
            emit hub->SigAddUpdate(1, receiverUpdateAvailable);
            emit hub->SigUpdateFrame(mouseUpdateAvailable || receiverUpdateAvailable);
        }
        emit hub->SigAddVer(1, receiverText);
        emit hub->SigAddVer(0, mouseText);
        break;
    }
    case 6:
        emit hub->SigAddVer(1, QString());
        emit hub->SigAddVer(0, QString());
        break;
    default:
        break;
    }
}

void FormSetting::SlotLabelTextB(QString TextA, QString Text)
{
    emit PostMsg::Instance()->SigAddVer(1, TextA);
    emit PostMsg::Instance()->SigAddUpdate(1, Text == QLatin1String("true"));
}

bool FormSetting::CheckBinUpdate(uchar type, QString version, QString model, int cid, uchar mid)
{
    return findUpgradeImage(type, version, model, cid, mid);
}

bool FormSetting::ProbeBinUpdate(uchar type, QString version, QString model, int cid, uchar mid)
{
    return hasOtherImage(type, version, model, cid, mid);
}

bool FormSetting::CheckBinUpdateByType(int type, QString version, int rateCode)
{
    return hasOtherImageForCurrentDevice(type, version, rateCode);
}
