/*
 * Puts a question with OK and Cancel: OK answers true, Cancel and the close button false. The
 * texts are set once during construction and again at each language signal.
 */
#include "widgets/dialogs/ContainReset.h"
#include "ui_ContainReset.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"
#include "widgets/common/HeldKey.h"

ContainReset::ContainReset(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::ContainReset)
{
    ui->setupUi(this);
    answerNewKeyPressesOnly(this);
    applySkin(ui->ContainResetA, ui->label, ui->CloseButton, { ui->OK, ui->Cancel });
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    // The main Return key only; the keypad's Enter has a key code of its own in Qt.
    ui->OK->setShortcut(QKeySequence(Qt::Key_Return));
    scaleFontsToScreen();
}

ContainReset::~ContainReset()
{
    delete ui;
}

// Holds until the next language signal, which writes the restore question again; so call it after
// construction, shortly before showing the dialog.
void ContainReset::SetText(QString text)
{
    ui->label->setText(text);
}

void ContainReset::on_CloseButton_clicked()
{
    answer(false);
}

void ContainReset::on_OK_clicked()
{
    answer(true);
}

void ContainReset::on_Cancel_clicked()
{
    answer(false);
}

void ContainReset::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::Settings, QStringLiteral("DialogRestore"), index));
    ui->OK->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
    ui->Cancel->setText(languageText(LanguageTables::common, QStringLiteral("Cancel"), index));
}
