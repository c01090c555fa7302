/*
 * Shows why a settings import was turned down, picking the message from the global importResult.
 * The text is chosen each time SlotAllLanguage runs, first from the constructor, so the global
 * must hold the result before the dialog is built.
 */
#include "widgets/dialogs/InportFail.h"
#include "ui_InportFail.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"

int importResult = 0;

InportFail::InportFail(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::InportFail)
{
    ui->setupUi(this);
    applySkin(ui->InportFailA, ui->label, ui->CloseButton, { ui->NewHong });
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    scaleFontsToScreen();
}

InportFail::~InportFail()
{
    delete ui;
}

void InportFail::on_NewHong_clicked()
{
    close();
}

void InportFail::SlotAllLanguage(int index)
{
    // A result outside 1 to 3, such as 0, matches no branch and leaves the label's text as it was;
    // the button is still translated.
    if (importResult == 1)
        ui->label->setText(languageText(LanguageTables::key, QStringLiteral("DialogConfigError"), index));
    else if (importResult == 2)
        ui->label->setText(languageText(LanguageTables::key, QStringLiteral("DialogEConfigMismatch"), index));
    else if (importResult == ImportMouseSwitched)
        ui->label->setText(languageText(LanguageTables::key, QStringLiteral("DialogImportSwitched"), index));
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
}

void InportFail::on_CloseButton_clicked()
{
    close();
}
