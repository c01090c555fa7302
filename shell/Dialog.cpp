/*
 * Gives the configuration window its fixed size of 1020 by 700.
 */
#include "shell/Dialog.h"

Dialog::Dialog(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(1020, 700);
}
