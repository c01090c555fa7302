#include "widgets/prototypes/DebouncetimeC.h"
#include "ui_DebouncetimeC.h"

#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "widgets/prototypes/VariantSkin.h"

DebouncetimeC::DebouncetimeC(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::DebouncetimeC)
{
    ui->setupUi(this);
    pictureDir = VariantSkin::sensorDir();
    ui->spinBoxA->setStyleSheet(VariantSkin::numberBoxSheet());
    ui->AddLevelA->setStyleSheet(QStringLiteral("#AddLevelA{background-image: url(") + pictureDir
        + QStringLiteral("Add.png);border:0px;background-position:center;background-repeat:no-repeat;}"));
    ui->ReduceLevelA->setStyleSheet(QStringLiteral("#ReduceLevelA{background-image: url(") + pictureDir
        + QStringLiteral("Reduce.png);border:0px;background-position:center;background-repeat:no-repeat;}"));
}

DebouncetimeC::~DebouncetimeC()
{
    delete ui;
}

void DebouncetimeC::SetDebounce(int ms)
{
    ui->spinBoxA->setValue(ms);
}

void DebouncetimeC::SetSuffix(const QString &unit)
{
    ui->spinBoxA->setSuffix(unit);
}

void DebouncetimeC::on_AddLevelA_clicked()
{
    if (ui->spinBoxA->value() == 20)
        return;
    ui->spinBoxA->setValue(ui->spinBoxA->value() + 1);
    if (uiInputEnabled)
        SetFlashDebounce(ui->spinBoxA->value());
}

void DebouncetimeC::on_ReduceLevelA_clicked()
{
    // 1 is the lowest the minus button goes; from the starting 0 it stays at 0 and writes 0.
    if (ui->spinBoxA->value() == 1)
        return;
    ui->spinBoxA->setValue(ui->spinBoxA->value() - 1);
    if (uiInputEnabled)
        SetFlashDebounce(ui->spinBoxA->value());
}
