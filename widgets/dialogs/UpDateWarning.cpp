/*
 * Shows a caller's message in a notice where both buttons just close it, so no answer reaches the
 * caller.
 */
#include "widgets/dialogs/UpDateWarning.h"
#include "ui_UpDateWarning.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"
#include "widgets/common/FolderInText.h"
#include "widgets/common/HeldKey.h"

#include <QDir>

UpDateWarning::UpDateWarning(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::UpDateWarning)
{
    // Also connects the on_..._clicked slots by object name; renaming a button or slot alone
    // breaks that link without a compile error.
    ui->setupUi(this);
    answerNewKeyPressesOnly(this);
    applySkin(ui->WarningFrame, ui->label, ui->CloseButton, { ui->NewHong });
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    // Must follow SlotAllLanguage: QAbstractButton::setText replaces the shortcut with the text's
    // mnemonic, or clears it.
    ui->NewHong->setShortcut(QKeySequence(Qt::Key_Return));
    scaleFontsToScreen();
}

UpDateWarning::~UpDateWarning()
{
    delete ui;
}

void UpDateWarning::SetWarningText(QString text)
{
    ui->label->setText(text);
}

void UpDateWarning::SetWarningText(const QString &text, const QString &folder)
{
    setTextWithFolderGrowing(ui->label, text, folder,
        [this](int pixels) { growDown(pixels, ui->WarningFrame, ui->label, { ui->NewHong }); });
}

void UpDateWarning::SetMacroFolderLinkText(const QString &linkedFolder)
{
    // On Windows the separators turn, so C:/Data/Macros is shown as C:\Data\Macros.
    SetWarningText(languageText(LanguageTables::macro, QStringLiteral("DialogMacroFolderLink")),
        QDir::toNativeSeparators(linkedFolder));
}

void UpDateWarning::on_CloseButton_clicked()
{
    close();
}

void UpDateWarning::SlotAllLanguage(int index)
{
    // The message is left alone, since only the caller knows its text.
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
}

void UpDateWarning::on_NewHong_clicked()
{
    close();
}
