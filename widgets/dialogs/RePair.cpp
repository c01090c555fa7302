/*
 * Asks a yes-or-no question and leaves the answer in confirmed: OK passes true to answer(), Cancel
 * and the close button pass false.
 */
#include "widgets/dialogs/RePair.h"
#include "ui_RePair.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"

RePair::RePair(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::RePair)
{
    ui->setupUi(this);
    applySkin(ui->RePairA, ui->label, ui->CloseButton, { ui->OK, ui->Cancel });
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    scaleFontsToScreen();
}

RePair::~RePair()
{
    delete ui;
}

void RePair::on_CloseButton_clicked()
{
    answer(false);
}

void RePair::on_OK_clicked()
{
    // answer() ends the dialog through close(), which Qt handles as a rejection, so exec() returns
    // the same code for OK and Cancel; only confirmed tells them apart.
    answer(true);
}

void RePair::on_Cancel_clicked()
{
    answer(false);
}

void RePair::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::home, QStringLiteral("Repair"), index));
    ui->OK->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
    ui->Cancel->setText(languageText(LanguageTables::common, QStringLiteral("Cancel"), index));
}
