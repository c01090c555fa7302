/*
 * Shows a notice about a macro name, whose default message a caller can replace through
 * SetMessageText after construction.
 */
#include "widgets/dialogs/SameMacro.h"
#include "ui_SameMacro.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"

SameMacro::SameMacro(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::SameMacro)
{
    ui->setupUi(this);
    applySkin(ui->SameMacroA, ui->label, ui->CloseButton, { ui->NewHong });
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    scaleFontsToScreen();
}

SameMacro::~SameMacro()
{
    delete ui;
}

// The text is not stored: the next language change runs SlotAllLanguage, which puts the translated
// default message back in its place.
void SameMacro::SetMessageText(QString text)
{
    ui->label->setText(text);
}

void SameMacro::on_NewHong_clicked()
{
    close();
}

void SameMacro::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::macro, QStringLiteral("DialogSameMacroName"), index));
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
}

void SameMacro::on_CloseButton_clicked()
{
    close();
}
