#include "widgets/prototypes/InputPicB.h"
#include "ui_InputPicB.h"

#include "core/hub/PostMsg.h"
#include "widgets/prototypes/ScreenPictureSkin.h"

InputPicB::InputPicB(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::InputPicB)
{
    ui->setupUi(this);
    buttonGroup = ScreenPictureSkin::setUpDialog(this, ScreenPictureSkin::widgetsOf(ui), &pictureDir);
}

InputPicB::~InputPicB()
{
    delete ui;
}

void InputPicB::SlotAllLanguage(int)
{
}

void InputPicB::on_CloseButton_clicked()
{
    emit PostMsg::Instance()->SigButtonCheck();
    close();
}
