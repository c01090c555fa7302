#include "shell/DialogChange.h"

QString newVersionTipsText;

void DeviceListUsbChangedCallback() {}

DialogChange::DialogChange(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(1020, 700);
}
