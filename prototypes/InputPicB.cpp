/*
 * Builds a frameless picture dialog whose look and button grouping come from
 * ScreenPictureSkin::apply, which gets the form's widgets in one bundle. A click on the close
 * button is announced through PostMsg before the dialog closes.
 */
#include "prototypes/InputPicB.h"
#include "ui_InputPicB.h"

#include "app/PostMsg.h"
#include "app/ProcessFrame.h"
#include "platform/Screen.h"
#include "prototypes/ScreenPictureSkin.h"
#include "prototypes/VariantSkin.h"

#include <QButtonGroup>

InputPicB::InputPicB(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::InputPicB)
{
    ui->setupUi(this);
    ScaleWidgetFonts(this, ProcessFrame::fontScaleFactor(Screen::logicalDpiX()));
    buttonGroup = new QButtonGroup(this);
    pictureDir = VariantSkin::screenInfoDir();
    setWindowFlags(Qt::SubWindow | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    // Needs the form's widgets, the group and the folder, so it must come after the lines that
    // create them. The braces fill Widgets by position and must keep the order of that struct.
    ScreenPictureSkin::apply(
        { ui->InputPicAFrame, ui->CheckButton,
            { ui->toolButtonA, ui->toolButtonB, ui->toolButtonC, ui->toolButtonD }, ui->Input, ui->Output,
            ui->SpeedH, ui->CloseButton,
            { ui->label, ui->label_2, ui->label_3, ui->label_4, ui->label_5, ui->label_6, ui->label_7 } },
        buttonGroup, pictureDir);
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
