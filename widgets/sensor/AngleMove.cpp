/*
 * Shows one angle in three places, the slider, the text and the turned picture, and sends a new
 * one to the device. A drag runs through the sliderMoved slot, which only refreshes text and
 * picture; the valueChanged slot does that too and then writes. The shared lastAngleTune is the
 * value to fall back on and moves on only after a successful write. The setters used for filling
 * never write, and each covers just one of the three places.
 */
#include "widgets/sensor/AngleMove.h"
#include "ui_AngleMove.h"

#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "widgets/common/InfoIcon.h"
#include "widgets/common/SliderLock.h"
#include "widgets/sensor/AdvancedSkin.h"

#include <QSignalBlocker>

AngleMove::AngleMove(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::AngleMove)
{
    // Has to come first: it creates the widgets used below and connects the on_AngleSet_ slots by
    // object name, so renaming the slider or a slot cuts that link without a compile error.
    ui->setupUi(this);
    const QString p = AdvancedSkin::pictureDir();
    const QString c = ConfigTable::colorTriple(ConfigTable::SkinColor::Label);
    const QString s = ConfigTable::colorTriple(ConfigTable::SkinColor::Slider);
    ui->TitleButton_4->setStyleSheet(AdvancedSkin::titleMarkerSheet(QStringLiteral("TitleButton_4")));
    ui->Keydown_6->setStyleSheet(QStringLiteral("QLabel{background-color: transparent;color: rgb(") + c
        + QStringLiteral(";);border-image: url(") + p + QStringLiteral("Level.png);}"));
    for (QLabel *label : { ui->Keydown_3, ui->Keydown_5, ui->Keydown_4, ui->label_7 })
        label->setStyleSheet(AdvancedSkin::labelSheet());
    ui->AngleSet->setStyleSheet(
        QStringLiteral(
            "QSlider:groove:horizontal{height:3px;left: 0px;right: 0px;border:0px;border-radius:0px;"
            "background:rgba(0,0,0,50);}QSlider:handle:horizontal{ width:  14px;height: 14px;  "
            "margin-top: -6px;margin-left: 0px; margin-bottom: -6px;margin-right: 0px; border-image: url(")
        + p + QStringLiteral("HuaKuai.png);} QSlider:sub-page:horizontal{background-color: rgb(") + s
        + QStringLiteral(";);}QSlider:add-page:horizontal{background-color: rgb(136, 148, 158);}"));
    // The pictures are painted turned by the widgets themselves, not by these sheets.
    ui->widget->setStyleSheet(QStringLiteral("#widget{border:0px;background-position:center;"
                                             "background-repeat:no-repeat;border-image: url(")
        + p + QStringLiteral("Back.png);}"));
    ui->widget_2->setStyleSheet(QStringLiteral("#widget_2{border:0px;background-position:center;"
                                               "background-repeat:no-repeat;background-image: url(")
        + p + QStringLiteral("Component.png);}"));
    ui->Error_3->setStyleSheet(AdvancedSkin::tipsSheet());
    ui->widget->setImagePath(p + QStringLiteral("Back.png"));
    ui->widget_2->setImagePath(p + QStringLiteral("Component.png"));

    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    // The signal only reports later changes, so the current language is applied once by hand.
    SlotAllLanguage(languageIndex);
}

AngleMove::~AngleMove()
{
    delete ui;
}

QString AngleMove::angleText(int angle)
{
    return QString::number(angle) + QStringLiteral("°");
}

void AngleMove::SetAngleSilent(int angle)
{
    // A drag under way was meant for the angle shown before.
    endSliderDrag(ui->AngleSet);
    // With signals blocked, on_AngleSet_valueChanged does not run, so nothing is written, and the
    // caller sets text and picture through SetAngleText and SetPreviewAngle.
    const QSignalBlocker blocker(ui->AngleSet);
    ui->AngleSet->setValue(angle);
}

void AngleMove::SetAngleEnabled(bool on)
{
    ui->AngleSet->setEnabled(on);
}

void AngleMove::SetAngleText(QString text)
{
    ui->Keydown_6->setText(text);
}

void AngleMove::SetPreviewAngle(int angle)
{
    ui->widget_2->setAngle(angle);
}

void AngleMove::SlotAllLanguage(int index)
{
    ui->label_7->setText(
        languageText(LanguageTables::AdvancedSettings, QStringLiteral("AngularMode"), index));
    ui->Error_3->setToolTip(
        languageText(LanguageTables::AdvancedSettings, QStringLiteral("AngularModeTips"), index));
    placeInfoIcon(ui->Error_3, ui->label_7);
}

void AngleMove::on_AngleSet_sliderMoved(int position)
{
    ui->Keydown_6->setText(angleText(position));
    ui->widget_2->setAngle(position);
}

void AngleMove::on_AngleSet_valueChanged(int value)
{
    ui->widget_2->setAngle(value);
    ui->Keydown_6->setText(angleText(value));
    // With lastAngleTune at 10 and a new value of 15, setValue(10) enters this slot again with 10;
    // there setValue(10) changes nothing, so the nesting ends with text and picture back at 10.
    if (!ui->AngleSet->isEnabled()) {
        // Locked after a refused write: snap back, which runs this once more.
        ui->AngleSet->setValue(lastAngleTune);
        return;
    }
    // Text and picture already follow the value here; while input is off or the page is loading,
    // only the write and the update of lastAngleTune are left out.
    if (!uiInputEnabled || sensorPageLoading)
        return;
    if (SetFlashAngleTune(value)) {
        lastAngleTune = value;
        return;
    }
    // Blocked so that going back to the old value does not start another write. This slot
    // therefore does not run for it, and picture and text are restored by hand.
    const QSignalBlocker blocker(ui->AngleSet);
    lockSlider(ui->AngleSet);
    ui->widget_2->setAngle(lastAngleTune);
    ui->Keydown_6->setText(angleText(lastAngleTune));
    ui->AngleSet->setValue(lastAngleTune);
}
