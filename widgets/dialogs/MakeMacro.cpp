/*
 * Shows a notice whose message comes from the home table and whose button text comes from the
 * common table, both looked up again at each language change.
 */
#include "widgets/dialogs/MakeMacro.h"
#include "ui_MakeMacro.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"

MakeMacro::MakeMacro(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::MakeMacro)
{
    ui->setupUi(this);
    applySkin(ui->MakeMacroA, ui->label, ui->CloseButton, { ui->NewHong });
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    // Comes after the skin and the texts, so the fonts are scaled on the finished form.
    scaleFontsToScreen();
}

MakeMacro::~MakeMacro()
{
    delete ui;
}

void MakeMacro::on_CloseButton_clicked()
{
    close();
}

void MakeMacro::on_NewHong_clicked()
{
    close();
}

void MakeMacro::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::home, QStringLiteral("MakeMaro"), index));
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
}
