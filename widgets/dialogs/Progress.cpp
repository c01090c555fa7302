/*
 * Displays an upgrade's percentage, then its result, and on closing tells the rest of the
 * application how to go on. SlotProgress drives it phase by phase and keeps `failed` in step,
 * which CloseAfterResult later reads to choose between two signals. While settingsUpgradeRunning
 * is set, the close button and SlotCloseProgress do nothing.
 */
#include "widgets/dialogs/Progress.h"
#include "ui_Progress.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Screen.h"
#include "core/settings/LanguageTables.h"
#include "widgets/common/HeldKey.h"
#include "widgets/common/ProcessFrame.h"

#include <QKeySequence>

Progress::Progress(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::Progress)
{
    ui->setupUi(this);
    answerNewKeyPressesOnly(this);
    PostMsg::Connect(SIGNAL(SigCloseProgress()), this, SLOT(SlotCloseProgress()));
    applySkin(ui->AddDelayTimeA, ui->label, ui->CloseButton, { ui->NewHong });
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    ui->NewHong->hide();
    // PercentLine needs upgradingText, which the SlotAllLanguage call above has filled.
    ui->label->setText(PercentLine(1));
    ScaleFont(this, ProcessFrame::fontScaleFactor(Screen::logicalDpiX()));
}

Progress::~Progress()
{
    delete ui;
}

void Progress::ScaleFont(QWidget *widget, double factor)
{
    ScaleWidgetFonts(widget, float(factor));
}

QString Progress::PercentLine(int percent) const
{
    return upgradingText + QStringLiteral(": ") + QString::number(percent) + QStringLiteral("%");
}

// Loads the texts without redrawing the label, so a switched language appears there with the next
// phase that writes it.
void Progress::SlotAllLanguage(int index)
{
    ui->NewHong->setText(languageText(LanguageTables::Settings, QStringLiteral("OK"), index));
    upgradingText = languageText(LanguageTables::update, QStringLiteral("DialogUpgradeUpgrading"), index);
    upgradingText.replace(QLatin1Char('\n'), QLatin1Char(' '));
    failText = languageText(LanguageTables::update, QStringLiteral("DialogUpgradeFail"), index);
    successText = languageText(LanguageTables::update, QStringLiteral("DialogUpgradeSuccess"), index);
}

// Phase 0 shows running progress, 1 failure, 2 success, 3 only hides OK and 4 starts over at zero.
// For example, (40, 0) puts the bar at 40 and the line at 40%. Phase 3 and unknown phases still
// move the bar but leave `failed` alone.
void Progress::SlotProgress(int schedue, int Discrib)
{
    ui->progressBar_2->setValue(schedue);
    // Every phase that writes the label says whether it now shows a failure.
    if (Discrib == 0 || Discrib == 1 || Discrib == 2 || Discrib == 4)
        failed = Discrib == 1;
    switch (Discrib) {
    case 0:
        ui->label->setText(PercentLine(schedue));
        break;
    case 1:
        // Qt replaces a button's shortcut whenever its text is set, so Return is assigned along
        // with the result.
        ui->NewHong->setShortcut(QKeySequence(Qt::Key_Return));
        ui->label->setText(failText);
        ui->NewHong->show();
        break;
    case 2:
        ui->NewHong->setShortcut(QKeySequence(Qt::Key_Return));
        ui->label->setText(successText);
        ui->progressBar_2->setValue(100);
        ui->NewHong->show();
        break;
    case 3:
        ui->NewHong->hide();
        break;
    case 4:
        ui->NewHong->hide();
        ui->label->setText(PercentLine(0));
        ui->progressBar_2->setValue(0);
        break;
    default:
        break;
    }
}

void Progress::SlotCloseProgress()
{
    if (settingsUpgradeRunning)
        return;
    close();
    failed = false;
    ui->label->setText(PercentLine(0));
    ui->progressBar_2->setValue(0);
}

void Progress::CloseAfterResult()
{
    if (failed) {
        emit PostMsg::Instance()->SigChangeMainDialog(0);
        close();
        return;
    }
    close();
    ui->label->setText(PercentLine(0));
    ui->progressBar_2->setValue(0);
    // Comes last so that the reset above cannot wipe progress written by a receiver that starts
    // the next step at once.
    emit PostMsg::Instance()->SigContinue(0);
}

void Progress::on_CloseButton_clicked()
{
    if (settingsUpgradeRunning)
        return;
    CloseAfterResult();
}

void Progress::on_NewHong_clicked()
{
    CloseAfterResult();
}
