/*
 * Shows a single fixed message about the macro key limit, translated through the macro and common
 * tables. It reports no answer: either button only closes it.
 */
#include "widgets/dialogs/KeyNumberLimit.h"
#include "ui_KeyNumberLimit.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"

KeyNumberLimit::KeyNumberLimit(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::KeyNumberLimit)
{
    ui->setupUi(this);
    // Needs the form built by setupUi, because applySkin reads the label's geometry and the
    // frame's width.
    applySkin(ui->LimitA, ui->label, ui->CloseButton, { ui->NewHong });
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    scaleFontsToScreen();
}

KeyNumberLimit::~KeyNumberLimit()
{
    delete ui;
}

void KeyNumberLimit::on_CloseButton_clicked()
{
    close();
}

void KeyNumberLimit::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::macro, QStringLiteral("DialogMaxMacroKey"), index));
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
}

void KeyNumberLimit::on_NewHong_clicked()
{
    close();
}
