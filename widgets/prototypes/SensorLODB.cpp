/*
 * Turns clicks on a row of exclusive boxes into lift-off codes. Each click slot hands its fixed
 * code to write(), which passes it to SetFlashLOD unless input is off or the sensor page is being
 * filled. SetLOD works the other way and writes nothing, because the slots answer clicked(), which
 * setChecked() does not emit.
 */
#include "widgets/prototypes/SensorLODB.h"
#include "ui_SensorLODB.h"

#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "widgets/prototypes/VariantSkin.h"

#include <QButtonGroup>

SensorLODB::SensorLODB(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::SensorLODB)
{
    ui->setupUi(this);
    pictureDir = VariantSkin::sensorDir();
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setExclusive(true);
    buttonGroup->addButton(ui->MM0);
    buttonGroup->addButton(ui->MM1);
    buttonGroup->addButton(ui->MM2);
    ui->label->setStyleSheet(VariantSkin::labelSheet());
    const QString boxSheet = VariantSkin::checkBoxSheet(pictureDir);
    ui->MM1->setStyleSheet(boxSheet);
    ui->MM2->setStyleSheet(boxSheet);
    ui->MM0->hide();
}

SensorLODB::~SensorLODB()
{
    delete ui;
}

void SensorLODB::ShowLOD07()
{
    // The 0.7 mm box takes the first place at x 80 and pushes the other two one step of 85 pixels
    // right, to 165 and 250; HideLOD07 moves them back.
    ui->MM0->show();
    ui->MM0->move(80, 0);
    ui->MM1->move(165, 0);
    ui->MM2->move(250, 0);
}

void SensorLODB::HideLOD07()
{
    ui->MM0->hide();
    ui->MM1->move(80, 0);
    ui->MM2->move(165, 0);
}

void SensorLODB::SetEnabled(bool on)
{
    ui->MM1->setEnabled(on);
    ui->MM2->setEnabled(on);
}

void SensorLODB::SetLOD(int index)
{
    // isVisible() is also false while a parent is hidden, so index 2 then leaves the previous
    // choice checked.
    if (index == 0)
        ui->MM1->setChecked(true);
    else if (index == 1)
        ui->MM2->setChecked(true);
    else if (index == 2 && ui->MM0->isVisible())
        ui->MM0->setChecked(true);
}

void SensorLODB::SetText(const QString &text)
{
    ui->label->setText(text);
}

void SensorLODB::SetTips(const QString &text)
{
    ui->label->setToolTip(text);
}

void SensorLODB::write(int code)
{
    if (!uiInputEnabled || sensorPageLoading)
        return;
    SetFlashLOD(code);
}

void SensorLODB::on_MM0_clicked(bool)
{
    write(3);
}

void SensorLODB::on_MM1_clicked(bool)
{
    write(1);
}

void SensorLODB::on_MM2_clicked(bool)
{
    write(2);
}
