/*
 * Asks for a count and an interval for rapid fire in a frameless, skinned dialog. The setters
 * preload the spin boxes, and only the OK button copies the boxes back into the result fields and
 * sets the confirmed flag. Every button handler ends in close(), which QDialog treats as a
 * rejection, so the flag and not the dialog's result code tells OK from cancel.
 */
#include "widgets/keys/FireKey.h"
#include "ui_FireKey.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Screen.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/PictureFile.h"
#include "widgets/common/ProcessFrame.h"

FireKey::FireKey(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FireKey)
{
    // Comes first because it creates the widgets styled below and connects the
    // on_<object>_<signal> slots by name; renaming a widget in the form silently drops its
    // handler.
    ui->setupUi(this);
    // The trailing slash matters: the sheets append bare file names, so %2Confirm.png ends in
    // /WarningDialog/Confirm.png.
    picturePath = PictureFile::skinFolder() + QStringLiteral("/WarningDialog/");
    setWindowFlags(Qt::SubWindow | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    // Outside the skin picture's rounded corners the window shows through.
    setAttribute(Qt::WA_TranslucentBackground);

    const QString labelSheet = QStringLiteral("QLabel{color: rgb(%1;);}")
                                   .arg(ConfigTable::colorTriple(ConfigTable::SkinColor::Label));
    for (QWidget *label : { ui->label, ui->label_2, ui->label_3 })
        label->setStyleSheet(labelSheet);
    const QString buttonSheet
        = QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                         "color: rgb(%1;);border-image: url(%2Confirm.png);}"
                         "QToolButton:pressed{border-image: url(%2ConfirmClick.png); }")
              .arg(ConfigTable::colorTriple(ConfigTable::SkinColor::Button), picturePath);
    ui->NewHong->setStyleSheet(buttonSheet);
    ui->NewHong_2->setStyleSheet(buttonSheet);
    const QString boxSheet = QStringLiteral("QSpinBox{color: rgb(%1;);}")
                                 .arg(ConfigTable::colorTriple(ConfigTable::SkinColor::LineEdit));
    ui->Count->setStyleSheet(boxSheet);
    ui->Time->setStyleSheet(boxSheet);
    ui->CloseButton->setStyleSheet(QStringLiteral(
        "QToolButton{border:0px;background-image: url(%1Close.png);background-position:center;"
        "background-repeat:no-repeat;}QToolButton:hover{background-image: url(%1CloseHover.png);}"
        "QToolButton:pressed{background-image: url(%1CloseClick.png);}")
                                       .arg(picturePath));
    // The #FireKeyA selector keeps the background picture off the child widgets, which would
    // otherwise inherit it.
    ui->FireKeyA->setStyleSheet(
        QStringLiteral("#FireKeyA{border:0px;background-position:center;background-repeat:no-repeat;"
                       "border-image: url(%1BackGround.png);}")
            .arg(picturePath));

    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    // The signal only reports later changes, so the current language is applied once by hand.
    SlotAllLanguage(languageIndex);
    ScaleWidgetFonts(this, ProcessFrame::fontScaleFactor(Screen::logicalDpiX()));
}

FireKey::~FireKey()
{
    delete ui;
}

// Fills the box only; the result field changes on OK. QSpinBox clamps a value outside the range
// set in the form.
void FireKey::SetInterval(int value)
{
    ui->Time->setValue(value);
}

void FireKey::SetCount(int value)
{
    ui->Count->setValue(value);
}

void FireKey::on_CloseButton_clicked()
{
    confirmed = false;
    close();
}

void FireKey::on_NewHong_2_clicked()
{
    confirmed = false;
    close();
}

// Takes both values before closing, so they are ready once the caller sees the flag.
void FireKey::on_NewHong_clicked()
{
    confirmed = true;
    interval = ui->Time->value();
    count = ui->Count->value();
    close();
}

// Leaves the spin boxes alone, so switching language keeps numbers already entered.
void FireKey::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::key, QStringLiteral("DialogFireKeyTimes"), index));
    ui->label_2->setText(languageText(LanguageTables::key, QStringLiteral("DialogFireKeyInterval"), index));
    ui->label_3->setText(languageText(LanguageTables::key, QStringLiteral("DialogFireKeyTips"), index));
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
    ui->NewHong_2->setText(languageText(LanguageTables::common, QStringLiteral("Cancel"), index));
}
