/*
 * Shows the receiver's long-range mode in a check box and sends each unblocked change to the
 * device at devicePath. The write hangs on toggled, which setChecked emits as well, so code that
 * only wants to show a state must block the box's signals, as SetLongModeChecked does.
 */
#include "widgets/sensor/LongMode.h"
#include "ui_LongMode.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"
#include "hidusb/HIDUsb.h"
#include "widgets/sensor/AdvancedSkin.h"

#include <QSignalBlocker>

LongMode::LongMode(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::LongMode)
{
    ui->setupUi(this);
    ui->TitleButton_3->setStyleSheet(AdvancedSkin::titleMarkerSheet(QStringLiteral("TitleButton_3")));
    ui->label_5->setStyleSheet(AdvancedSkin::labelSheet());
    ui->label_6->setStyleSheet(AdvancedSkin::labelSheet());
    ui->checkBox->setStyleSheet(
        AdvancedSkin::checkBoxSheet(QStringLiteral("CheckBoxChecked.png"), QStringLiteral("CheckBox.png")));
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
}

LongMode::~LongMode()
{
    delete ui;
}

void LongMode::SetLongModeChecked(bool on)
{
    // What the receiver holds: showing it writes nothing back.
    const QSignalBlocker blocker(ui->checkBox);
    ui->checkBox->setChecked(on);
}

void LongMode::SlotAllLanguage(int index)
{
    ui->label_5->setText(
        languageText(LanguageTables::AdvancedSettings, QStringLiteral("LongDistance"), index));
    ui->label_6->setText(
        languageText(LanguageTables::AdvancedSettings, QStringLiteral("LongDistanceTips"), index));
}

void LongMode::on_checkBox_toggled(bool checked)
{
    // With input off the box keeps its new state, but nothing is sent.
    if (!uiInputEnabled)
        return;
    // Online and taken: the receiver has the new mode. Offline or refused: the box
    // shows what the receiver still has.
    if (UsbFinderC_GetDeviceOnLine(devicePath.constData())
        && UsbFinderC_SetLongRangeMode(devicePath.constData(), checked))
        return;
    emit PostMsg::Instance()->SigMouseOffLineo(0);
    // Without the blocker, putting the box back would run this slot again and send the opposite
    // mode.
    const QSignalBlocker blocker(ui->checkBox);
    ui->checkBox->setChecked(!checked);
}
