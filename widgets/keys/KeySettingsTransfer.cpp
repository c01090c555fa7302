#include "widgets/keys/KeySettingsTransfer.h"

#include "core/devicelink/SettingsFile.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "hidusb/HIDUsb.h"
#include "widgets/common/DialogPlacement.h"
#include "widgets/common/MyConmboBox.h"
#include "widgets/dialogs/ExportFileName.h"
#include "widgets/dialogs/SameMacro.h"
#include "widgets/dialogs/UpDataParam.h"
#include "widgets/platform/DialogSeam.h"

#include <QDir>

KeySettingsTransfer::KeySettingsTransfer(QWidget *page, MyConmboBox *profiles)
    : page(page)
    , profiles(profiles)
{
}

void KeySettingsTransfer::setLanguage(int index)
{
    // The option reads like "Profile 1"; the items put their own numbers after the word.
    profileLabelPrefix = languageText(LanguageTables::ProfileOptions, QStringLiteral("0"), index);
    profileLabelPrefix.remove(QLatin1Char('1'));
}

void KeySettingsTransfer::showProfiles(int total, int selected, bool enabled)
{
    {
        const QSignalBlocker blocker(profiles);
        profiles->clear();
        if (total <= 0)
            profiles->addItem(profileLabelPrefix + QLatin1Char('1'));
        for (int i = 0; i < total; ++i)
            profiles->addItem(profileLabelPrefix + QString::number(i + 1));
    }
    profiles->setEnabled(enabled);
    if (total > 0)
        profiles->setCurrentIndex(selected);
    // What a refused choice goes back to: a choice by the keyboard or the wheel, or one
    // made while the list was open, never passed the press that notes it.
    profiles->previousIndex = profiles->currentIndex();
    emit PostMsg::Instance()->SigAddConfig(profiles->currentText());
}

void KeySettingsTransfer::relabelProfiles()
{
    const int count = profiles->count();
    const int current = profiles->currentIndex();
    const QSignalBlocker blocker(profiles);
    profiles->clear();
    for (int i = 0; i < count; ++i)
        profiles->addItem(profileLabelPrefix + QString::number(i + 1));
    profiles->setCurrentIndex(current);
}

void KeySettingsTransfer::chooseProfile(int index)
{
    const bool online = UsbFinderC_GetDeviceOnLine(devicePath.constData());
    // While the page fills, the device's own choice is passed on even when it is away.
    if ((online || keyPageLoading) && SettingsImage::switchProfile(index)) {
        profiles->previousIndex = index;
        emit PostMsg::Instance()->SigAddConfig(profiles->currentText());
        return;
    }
    // Offline or refused: the list shows the profile the mouse still has.
    {
        const QSignalBlocker blocker(profiles);
        profiles->setCurrentIndex(profiles->previousIndex);
    }
    emit PostMsg::Instance()->SigMouseOffLineo(0);
}

void KeySettingsTransfer::showNotice(const QString &text)
{
    SameMacro notice;
    notice.SetMessageText(text);
    placeDialogOver(&notice, page);
    runModal(&notice);
}

bool KeySettingsTransfer::ExportConfigFile(const QString &fileName, const FlashDataMap &image)
{
    const QString sensor = ConfigTable::sensor(currentDevice.driveIndex);
    // The field holds 11 bytes and its closing zero; a longer id could never be imported.
    if (sensor.toUtf8().size() >= 12) {
        showNotice(languageText(LanguageTables::key, QStringLiteral("DialogExportSensorId")));
        return false;
    }
    if (!SettingsFile::write(fileName, image, sensor)) {
        showNotice(languageText(LanguageTables::key, QStringLiteral("DialogExportFailed")));
        return false;
    }
    return true;
}

void KeySettingsTransfer::exportSettings()
{
    // Until the opened mouse has been read the image is another device's: the pages show
    // its cache or factory values, and the user hears that the mouse is away, as for an
    // import. So until the profile the mouse took is read: the image is of the profile
    // the list no longer names.
    if (!SettingsImage::holdsOpenedDevice() || SettingsImage::holdsOtherProfile()) {
        emit PostMsg::Instance()->SigMouseOffLineo(0);
        return;
    }
    // The settings shown now: the mouse may take another profile while the user looks
    // for a file name.
    const FlashDataMap image = SettingsImage::snapshot();
    const QString fileName = exportFileName(
        chooseSaveFileName(page, QStringLiteral("FileSave"), QDir::homePath(), QStringLiteral("File(*.bin)")),
        QStringLiteral(".bin"), languageText(LanguageTables::key, QStringLiteral("DialogExportReplace")),
        page);
    if (fileName.isEmpty())
        return;
    // The image of the last full read; the mouse need not be there.
    ExportConfigFile(fileName, image);
}

void KeySettingsTransfer::importSettings()
{
    if (!UsbFinderC_GetDeviceOnLine(devicePath.constData())) {
        emit PostMsg::Instance()->SigMouseOffLineo(0);
        return;
    }
    settingsBusy = true;
    // The file is chosen for the mouse and profile shown now, however long the user looks.
    const quint64 target = SettingsImage::profileId();
    const QString fileName = chooseOpenFileName(
        page, QStringLiteral("SelectFile"), QDir::homePath(), QStringLiteral("File(*.bin)"));
    // Once the window is back at the list, nothing there waits for an import.
    if (!fileName.isEmpty() && !SettingsImage::released()) {
        UpDataParam wait(nullptr);
        wait.StartTimer();
        wait.importTarget = target;
        wait.importPath = fileName;
        wait.importRequested = true;
        placeDialogOver(&wait, page, -75, -65);
        runModal(&wait);
    }
    settingsBusy = false;
}
