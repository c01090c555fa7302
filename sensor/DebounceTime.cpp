#include "sensor/DebounceTime.h"
#include "ui_DebounceTime.h"

#include "app/PostMsg.h"
#include "platform/AppPaths.h"

DebounceTime::DebounceTime(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::DebounceTime)
{
    ui->setupUi(this);
    picturePath = AppDir() + QStringLiteral("/Picture/Buttoninterface/");
}

DebounceTime::~DebounceTime()
{
    delete ui;
}

void DebounceTime::SetDebounce(int ms)
{
    debounceIndex = ms;
    ui->Debunce->setCurrentIndex(ms);
    emit PostMsg::Instance()->SigDebunce(ui->Debunce->currentText());
}

void DebounceTime::SetItemText(int index, QString unit)
{
    ui->Debunce->setItemText(index, QString::number(index) + unit);
}
