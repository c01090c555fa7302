/*
 * Shows a one-message notice in the application's current language. The constructor builds the
 * form, skins it and fills in the texts, and both buttons just close it without recording an
 * answer.
 */
#include "widgets/dialogs/GroupMaxThree.h"
#include "ui_GroupMaxThree.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"

GroupMaxThree::GroupMaxThree(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::GroupMaxThree)
{
    ui->setupUi(this);
    applySkin(ui->MaxThree, ui->label, ui->CloseButton, { ui->NewHong });
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    // The signal only reports later switches, so the first texts need this direct call.
    SlotAllLanguage(languageIndex);
    scaleFontsToScreen();
}

GroupMaxThree::~GroupMaxThree()
{
    delete ui;
}

void GroupMaxThree::on_NewHong_clicked()
{
    close();
}

void GroupMaxThree::on_CloseButton_clicked()
{
    close();
}

void GroupMaxThree::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::home, QStringLiteral("MaxThree"), index));
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
}
