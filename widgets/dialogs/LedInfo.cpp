/*
 * Shows three mutually exclusive boxes and ticks the one matching the first byte of an accepted
 * receiver record. The constructor skins the widgets and subscribes to the record signal with a
 * blocking connection, so the emitting thread stands still while SlotRGBValue reads the record and
 * updates the boxes. The destructor has to cut that link before the widgets go away.
 */
#include "widgets/dialogs/LedInfo.h"
#include "ui_LedInfo.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/PictureFile.h"
#include "widgets/common/StyleWhenShown.h"

#include <QButtonGroup>
#include <QPalette>
#include <initializer_list>

LedInfo::LedInfo(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LedInfo)
{
    ui->setupUi(this);
    // Owned by the dialog through its parent, so the destructor does not delete it.
    group = new QButtonGroup(this);
    group->setExclusive(true);

    pictureDir = PictureFile::skinFolder() + QStringLiteral("/FormSetting/");
    setWindowFlags(Qt::SubWindow | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);

    const QString colour = ConfigTable::colorTriple(ConfigTable::SkinColor::Label);
    const QString &p = pictureDir;
    ui->label_14->setStyleSheet(QStringLiteral("QLabel{color: rgb(%1;);}").arg(colour));
    ui->TitleButton_7->setStyleSheet(
        QStringLiteral("#TitleButton_7{border-image: url(%1Title.png);}").arg(p));
    // Both values go in through one arg call, so a percent sign in the folder path is not taken
    // for another placeholder.
    const QString boxSheet = QStringLiteral("QCheckBox{color: rgb(%1;);}"
                                            "QCheckBox:indicator::checked {image: url(%2CheckBoxCheck.png);}"
                                            "QCheckBox::indicator::unchecked {image: url(%2CheckBox2.png);}")
                                 .arg(colour, p);
    for (QCheckBox *box : { ui->ReUntil, ui->ReUntil_2, ui->ReUntil_3 }) {
        // White text wherever the sheet leaves the palette to speak.
        QPalette white = box->palette();
        for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
            white.setColor(role, Qt::white);
        box->setPalette(white);
        box->setStyleSheet(boxSheet);
    }
    // The window-sized background of a dialog that rarely opens: styled when it first does.
    StyleWhenShown::setStyleSheet(ui->LedInfoFrame,
        QStringLiteral("#LedInfoFrame{border:0px;background-position:center;background-repeat:no-repeat;"
                       "background-image: url(%1Back.png);}")
            .arg(p));
    for (QTextEdit *text : { ui->textEdit_2, ui->textEdit_3, ui->textEdit_4 })
        text->setStyleSheet(
            QStringLiteral("#%1{border: transparent;background-color: transparent;color: rgb(%2;);}")
                .arg(text->objectName(), colour));
    ui->CloseButton->setStyleSheet(
        QStringLiteral("QToolButton{border:0px;background-image: url(%1Close.png);background-position:center;"
                       "background-repeat:no-repeat;}"
                       "QToolButton:hover{background-image: url(%1CloseHover.png);}"
                       "QToolButton:pressed{background-image: url(%1CloseClick.png);}")
            .arg(p));

    // Within the exclusive group, ticking one box unticks the other two, which SlotRGBValue relies
    // on.
    group->addButton(ui->ReUntil);
    group->addButton(ui->ReUntil_2);
    group->addButton(ui->ReUntil_3);

    // The device thread waits until the boxes follow the record.
    PostMsg::Connect(SIGNAL(SigRGBValue(DongleRGB *)), this, SLOT(SlotRGBValue(DongleRGB *)),
        Qt::BlockingQueuedConnection);
}

LedInfo::~LedInfo()
{
    // A device thread may be blocked in an emit to this dialog.
    PostMsg::Detach(this);
    // Freed only after Detach, because SlotRGBValue uses these widgets.
    delete ui;
}

// Returns before touching a widget when the record is missing or the current device does not
// qualify, so the dialog keeps its last state. The null check matters because the record is read
// further down. The signal must come from another thread than the dialog's: a blocking connection
// within one thread deadlocks.
void LedInfo::SlotRGBValue(DongleRGB *Rgb)
{
    // A model without a receiver status LED reads -1, also from a short list.
    if (!Rgb || ConfigTable::statusLedDefault(currentDevice.driveIndex) == -1 || currentDevice.wired
        || currentDevice.mode != 1)
        return;
    for (QWidget *w : std::initializer_list<QWidget *> { ui->TitleButton_7, ui->label_14, ui->ReUntil,
             ui->ReUntil_2, ui->ReUntil_3, ui->textEdit_2, ui->textEdit_3, ui->textEdit_4 })
        w->setVisible(true);
    QCheckBox *const boxes[] = { ui->ReUntil, ui->ReUntil_2, ui->ReUntil_3 };
    const int option = Rgb->bytes[0];
    // Options start at 1 and the array at 0: option 2 ticks boxes[1], which is ReUntil_2. The
    // range check also guards the array access; with 0 or 4 the earlier tick stays.
    if (option >= 1 && option <= 3)
        boxes[option - 1]->setChecked(true);
}

void LedInfo::SlotAllLanguage(int /*index*/)
{
}

void LedInfo::on_CloseButton_clicked()
{
    emit PostMsg::Instance()->SigButtonCheck();
    close();
}
