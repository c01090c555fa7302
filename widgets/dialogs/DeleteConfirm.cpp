/*
 * Puts the macro deletion question with one button that answers true, while the close button
 * answers false.
 */
#include "widgets/dialogs/DeleteConfirm.h"
#include "ui_DeleteConfirm.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"

DeleteConfirm::DeleteConfirm(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::DeleteConfirm)
{
    // Also connects the on_..._clicked slots by object name: a button renamed in the form alone
    // still compiles but no longer answers.
    ui->setupUi(this);
    applySkin(ui->DeleteConfirmA, ui->label, ui->CloseButton, { ui->NewHong });
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    // The signal brings only later changes, so the first texts are set here.
    SlotAllLanguage(languageIndex);
    scaleFontsToScreen();
}

DeleteConfirm::~DeleteConfirm()
{
    delete ui;
}

void DeleteConfirm::on_NewHong_clicked()
{
    answer(true);
}

void DeleteConfirm::on_CloseButton_clicked()
{
    answer(false);
}

void DeleteConfirm::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::macro, QStringLiteral("DialogDeleteMacro"), index));
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
}
