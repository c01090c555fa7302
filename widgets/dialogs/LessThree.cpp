/*
 * Shows a debounce hint with an OK and a close button that do the same thing: close the notice
 * without recording a choice.
 */
#include "widgets/dialogs/LessThree.h"
#include "ui_LessThree.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"

LessThree::LessThree(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::LessThree)
{
    ui->setupUi(this);
    applySkin(ui->LessThreeframe, ui->label, ui->CloseButton, { ui->NewHong });
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    scaleFontsToScreen();
}

LessThree::~LessThree()
{
    delete ui;
}

// Connected by its name: setupUi links on_NewHong_clicked to the clicked signal of the object
// NewHong, so renaming only one of them breaks the button.
void LessThree::on_NewHong_clicked()
{
    close();
}

void LessThree::on_CloseButton_clicked()
{
    close();
}

void LessThree::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::key, QStringLiteral("DialogDebounceTips"), index));
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
}
