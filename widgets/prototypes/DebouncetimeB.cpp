#include "widgets/prototypes/DebouncetimeB.h"
#include "ui_DebouncetimeB.h"

#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "widgets/prototypes/VariantSkin.h"

#include <QSignalBlocker>

DebouncetimeB::DebouncetimeB(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::DebouncetimeB)
{
    ui->setupUi(this);
    pictureDir = VariantSkin::sensorDir();
    ui->spinBoxA->setStyleSheet(VariantSkin::numberBoxSheet());
    ui->Debunce->setStyleSheet(VariantSkin::thinSliderSheet(pictureDir));
}

DebouncetimeB::~DebouncetimeB()
{
    delete ui;
}

void DebouncetimeB::SetDebounce(int ms)
{
    const QSignalBlocker blocker(ui->Debunce);
    ui->Debunce->setValue(ms);
    ui->spinBoxA->setValue(ms);
}

void DebouncetimeB::SetSuffix(const QString &unit)
{
    ui->spinBoxA->setSuffix(unit);
}

void DebouncetimeB::on_Debunce_sliderMoved(int position)
{
    ui->spinBoxA->setValue(position);
}

void DebouncetimeB::on_Debunce_valueChanged(int value)
{
    ui->spinBoxA->setValue(value);
    if (uiInputEnabled)
        SetFlashDebounce(value);
}
