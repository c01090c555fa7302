#include "widgets/dialogs/UpDateWarning.h"
#include "ui_UpDateWarning.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"
#include "widgets/common/FolderInText.h"
#include "widgets/common/HeldKey.h"
#include "widgets/common/LabelRoom.h"

#include <QDir>

namespace
{
// A folder of up to this many characters shows whole: a data folder under a home of twenty
// characters, /home/alexandr.petrov/.local/share/VARNDEL Driver/Simulation.
constexpr int WholeFolderCharacters = 60;
// No notice grows past this many lines more than its form gives its message.
constexpr int MostAddedLines = 8;
} // namespace

UpDateWarning::UpDateWarning(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::UpDateWarning)
{
    ui->setupUi(this);
    answerNewKeyPressesOnly(this);
    applySkin(ui->WarningFrame, ui->label, ui->CloseButton, { ui->NewHong });
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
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
    // The user must be able to tell the folder: the notice grows by whole lines until the
    // message shows it whole, or, for a longer folder, as many of its characters as one of
    // WholeFolderCharacters; only then is the folder shortened in its middle.
    ui->label->ensurePolished();
    QString measured = folder;
    if (folder.size() > WholeFolderCharacters)
        measured = folder.left(WholeFolderCharacters / 2) + QChar(0x2026)
            + folder.right(WholeFolderCharacters / 2 - 1);
    const int line = ui->label->fontMetrics().lineSpacing();
    int added = 0;
    for (; added < MostAddedLines && !textFitsLabel(ui->label, text.arg(measured)); ++added)
        growDown(line);
    // The skin's picture is drawn for the notice's first size: stretched to the new one,
    // as the repair dialog stretches it.
    if (added > 0)
        ui->WarningFrame->setStyleSheet(
            QStringLiteral("#WarningFrame{border:0px;border-image: url(%1BackGround.png);}").arg(pictureDir));
    setTextWithFolder(ui->label, text, folder);
}

void UpDateWarning::growDown(int pixels)
{
    ui->label->resize(ui->label->width(), ui->label->height() + pixels);
    ui->NewHong->move(ui->NewHong->x(), ui->NewHong->y() + pixels);
    ui->WarningFrame->resize(ui->WarningFrame->width(), ui->WarningFrame->height() + pixels);
    resize(width(), height() + pixels);
}

void UpDateWarning::SetMacroFolderLinkText(const QString &linkedFolder)
{
    SetWarningText(languageText(LanguageTables::macro, QStringLiteral("DialogMacroFolderLink")),
        QDir::toNativeSeparators(linkedFolder));
}

void UpDateWarning::on_CloseButton_clicked()
{
    close();
}

void UpDateWarning::SlotAllLanguage(int index)
{
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
}

void UpDateWarning::on_NewHong_clicked()
{
    close();
}
