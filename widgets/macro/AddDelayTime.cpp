/*
 * Shows a modal entry box for one delay and leaves the answer in two public fields that the caller
 * reads once the dialog has closed. OK stores the number, while Cancel and the close button only
 * clear the flag.
 */
#include "widgets/macro/AddDelayTime.h"
#include "ui_AddDelayTime.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"

AddDelayTime::AddDelayTime(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::AddDelayTime)
{
    ui->setupUi(this);
    applySkin(ui->AddDelayTimeA, ui->label, ui->CloseButton, { ui->NewHong, ui->NewHong_2 });
    ui->spinBox->setStyleSheet(
        QStringLiteral("QSpinBox{color: %1;}").arg(ConfigTable::colorRgb(ConfigTable::SkinColor::LineEdit)));
    ui->spinBox->setFocus(Qt::ActiveWindowFocusReason);
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    // The signal reports only later language changes, so the texts for the current language are
    // set here once.
    SlotAllLanguage(languageIndex);
    scaleFontsToScreen();
}

AddDelayTime::~AddDelayTime()
{
    delete ui;
}

void AddDelayTime::on_CloseButton_clicked()
{
    accepted = false;
    close();
}

void AddDelayTime::on_NewHong_clicked()
{
    accepted = true;
    delayTime = ui->spinBox->value();
    // Closing a QDialog this way gives the result Rejected even after OK, so callers must test
    // accepted, not the return value of exec().
    close();
}

void AddDelayTime::on_NewHong_2_clicked()
{
    accepted = false;
    close();
}

void AddDelayTime::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::home, QStringLiteral("EnterDelay"), index));
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
    ui->NewHong_2->setText(languageText(LanguageTables::common, QStringLiteral("Cancel"), index));
}
