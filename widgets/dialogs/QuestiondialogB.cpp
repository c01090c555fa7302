/*
 * Shows one translated device error message, with a close button and no OK button.
 */
#include "widgets/dialogs/QuestiondialogB.h"
#include "ui_QuestiondialogB.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"

QuestiondialogB::QuestiondialogB(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::QuestiondialogB)
{
    ui->setupUi(this);
    applySkin(ui->QuestionB, ui->label, ui->CloseButton, {});
    // Fixes the window at the size the form gave it; a later growDown could enlarge the label and
    // frame but not the window.
    setFixedSize(width(), height());
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    scaleFontsToScreen();
}

QuestiondialogB::~QuestiondialogB()
{
    delete ui;
}

void QuestiondialogB::on_CloseButton_clicked()
{
    close();
}

void QuestiondialogB::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::home, QStringLiteral("ErrorDevice"), index));
}
