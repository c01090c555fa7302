/*
 * Shows a notice about an update in the current language; both click handlers just close it, and
 * neither records an answer.
 */
#include "widgets/dialogs/FindNewVer.h"
#include "ui_FindNewVer.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"

FindNewVer::FindNewVer(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::FindNewVer)
{
    ui->setupUi(this);
    applySkin(ui->SameMacroA, ui->label, ui->CloseButton, { ui->NewHong });
    // Signal and slot are matched by their text at run time: changing the slot's name or parameter
    // here alone compiles, but language changes no longer arrive.
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    scaleFontsToScreen();
}

FindNewVer::~FindNewVer()
{
    // Frees only the struct of pointers; the widgets are the dialog's children and go with it.
    delete ui;
}

void FindNewVer::on_NewHong_clicked()
{
    close();
}

void FindNewVer::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::update, QStringLiteral("UpgradeTips"), index));
    ui->NoApear->setText(languageText(LanguageTables::home, QStringLiteral("NoApear"), index));
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
}

void FindNewVer::on_CloseButton_clicked()
{
    close();
}
