/*
 * Shows the 20K-fps state as a checkable button and sends a user's click to the device. Filling
 * and clicking stay apart through the choice of signal: the write hangs on clicked, which
 * setChecked does not emit, so SetKfpsChecked needs no signal blocker.
 */
#include "widgets/sensor/KFPS20.h"
#include "ui_KFPS20.h"

#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"
#include "widgets/common/InfoIcon.h"
#include "widgets/sensor/AdvancedSkin.h"

#include <QSignalBlocker>

KFPS20::KFPS20(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::KFPS20)
{
    ui->setupUi(this);
    const QString p = AdvancedSkin::pictureDir();
    ui->TitleButton_2->setStyleSheet(AdvancedSkin::titleMarkerSheet(QStringLiteral("TitleButton_2")));
    ui->label_3->setStyleSheet(AdvancedSkin::labelSheet());
    ui->KFPS->setStyleSheet(
        QStringLiteral("#KFPS{color: rgb(255, 255, 255);border:0px;background-position:center;"
                       "background-repeat:no-repeat;background-image: url(")
        + p + QStringLiteral("Close.png);}#KFPS:checked {background-image: url(") + p
        + QStringLiteral("Open.png);}"));
    ui->Error_2->setStyleSheet(AdvancedSkin::tipsSheet());
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
}

KFPS20::~KFPS20()
{
    delete ui;
}

void KFPS20::SetKfpsChecked(bool on)
{
    ui->KFPS->setChecked(on);
}

void KFPS20::SlotAllLanguage(int index)
{
    ui->label_3->setText(
        languageText(LanguageTables::AdvancedSettings, QStringLiteral("scanningTitle"), index));
    ui->Error_2->setToolTip(
        languageText(LanguageTables::AdvancedSettings, QStringLiteral("scanningTips"), index));
    placeInfoIcon(ui->Error_2, ui->label_3);
}

void KFPS20::on_KFPS_clicked(bool checked)
{
    // The button has already changed when this runs. A click from off to on arrives as true and
    // sends 1; if that fails, the button is set back to off.
    if (SetFlash20KFps(checked ? 1 : 0))
        return;
    // Keeps the return to the old state from being announced as another toggle.
    const QSignalBlocker blocker(ui->KFPS);
    ui->KFPS->setChecked(!checked);
}
