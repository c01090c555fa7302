/*
 * Shows one translated message with a close button and no OK button, and follows language switches
 * while it exists.
 */
#include "widgets/dialogs/LeftButtonOnly.h"
#include "ui_LeftButtonOnly.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"

LeftButtonOnly::LeftButtonOnly(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::LeftButtonOnly)
{
    ui->setupUi(this);
    // The empty list makes applySkin skip the OK-button sheet, as this form hands over no such
    // button.
    applySkin(ui->ButtonOnly, ui->label, ui->CloseButton, {});
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    scaleFontsToScreen();
}

LeftButtonOnly::~LeftButtonOnly()
{
    delete ui;
}

void LeftButtonOnly::on_CloseButton_clicked()
{
    close();
}

void LeftButtonOnly::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::key, QStringLiteral("DialogKeepLeftKey"), index));
}
