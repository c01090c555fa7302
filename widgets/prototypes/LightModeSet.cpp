#include "widgets/prototypes/LightModeSet.h"
#include "ui_LightModeSet.h"

#include "core/hub/PostMsg.h"
#include "core/platform/Screen.h"
#include "core/settings/ConfigIni.h"
#include "widgets/common/ProcessFrame.h"
#include "widgets/platform/ScreenColorPicker.h"
#include "widgets/prototypes/VariantSkin.h"

#include <QMouseEvent>

namespace
{
struct Preset {
    int r, g, b;
};
const Preset Presets[14] = {
    { 255, 0, 0 },
    { 0, 255, 255 },
    { 0, 255, 0 },
    { 255, 0, 255 },
    { 255, 255, 0 },
    { 255, 80, 0 },
    { 0, 0, 255 },
    { 227, 0, 127 },
    { 46, 166, 223 },
    { 96, 25, 133 },
    { 255, 255, 255 },
    { 139, 178, 36 },
    { 255, 155, 51 },
    { 208, 113, 173 },
};

QString plainButtonSheet(const QString &name, const QString &dir, const QString &picture)
{
    return QLatin1Char('#') + name + QStringLiteral("{background-image: url(") + dir + picture
        + QStringLiteral(");border:0px;background-position:center;background-repeat:no-repeat;}");
}
} // namespace

LightModeSet::LightModeSet(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LightModeSet)
{
    ui->setupUi(this);
    pictureDir = VariantSkin::screenInfoDir();
    setWindowFlags(Qt::SubWindow | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);

    const QString labelSheet = VariantSkin::labelSheet();
    for (QLabel *label : { ui->label, ui->label_2, ui->label_3, ui->label_6, ui->label_7, ui->label_8,
             ui->label_10, ui->label_11, ui->label_12, ui->label_13 })
        label->setStyleSheet(labelSheet);
    for (QToolButton *button : { ui->ReduceR, ui->ReduceG, ui->ReduceB })
        button->setStyleSheet(
            plainButtonSheet(button->objectName(), pictureDir, QStringLiteral("Reduce.png")));
    for (QToolButton *button : { ui->AddR, ui->AddG, ui->AddB })
        button->setStyleSheet(plainButtonSheet(button->objectName(), pictureDir, QStringLiteral("Add.png")));
    ui->LightModeSetframe->setStyleSheet(
        QStringLiteral("#LightModeSetframe{border:0px;background-position:center;background-repeat:no-repeat;"
                       "background-image: url(")
        + pictureDir + QStringLiteral("Back.png);}"));
    ui->CloseButton->setStyleSheet(VariantSkin::closeButtonSheet(pictureDir));
    const QString numberColour = ConfigTable::colorTriple(ConfigTable::SkinColor::LineEditSecond);
    const QString spinSheet = QStringLiteral("QSpinBox{background-color: rgb(0,0,0);color: rgb(")
        + numberColour
        + QStringLiteral(
            ";);border: 1px  solid gray;}QSpinBox:hover{background-color: transparent;color: rgb(")
        + numberColour + QStringLiteral(";);border: 1px  solid gray;}");
    for (QSpinBox *box : { ui->RSpinBox, ui->GSpinBox, ui->BSpinBox })
        box->setStyleSheet(spinSheet);

    on_LightMod_currentIndexChanged(ui->LightMod->currentIndex());

    VariantSkin::styleComboBox(ui->LightMod, pictureDir);
    const QString sliderSheet = VariantSkin::sliderSheet(pictureDir, QStringLiteral("Slider.png"), -1);
    ui->horizontalLight->setStyleSheet(sliderSheet);
    ui->horizontalSpeed->setStyleSheet(sliderSheet);
    ui->labelPreView->setStyleSheet(QStringLiteral("#labelPreView{background-image: url(") + pictureDir
        + QStringLiteral(
            "PreviewColor.png);border:0px;background-position:center;background-repeat:no-repeat;}"));
    const QString letters = QStringLiteral("ABCDEFGHIJKLMN");
    for (const QChar letter : letters) {
        const QString name = QStringLiteral("toolButtonColor") + letter;
        if (QToolButton *preset = findChild<QToolButton *>(name))
            preset->setStyleSheet(QLatin1Char('#') + name
                + QStringLiteral("{border:0px;background-position:center;background-repeat:no-repeat;"
                                 "background-image: url(")
                + pictureDir + QStringLiteral("Color") + letter + QStringLiteral(".png);}"));
    }
    ui->label_7->setStyleSheet(
        QStringLiteral("#label_7{border:0px;background-position:center;background-repeat:no-repeat;"
                       "background-image: url(")
        + pictureDir + QStringLiteral("ColorBoard.png);}"));

    ScaleWidgetFonts(this, ProcessFrame::fontScaleFactor(Screen::logicalDpiX()));
}

LightModeSet::~LightModeSet()
{
    delete ui;
}

void LightModeSet::on_LightMod_currentIndexChanged(int index)
{
    // Colour group, brightness, speed, line under brightness, line under speed.
    static const bool rows[6][5] = {
        { false, false, false, true, true },
        { false, true, true, false, false },
        { true, true, true, false, false },
        { true, true, false, false, true },
        { false, true, true, false, false },
        { false, true, true, false, false },
    };
    if (index < 0 || index > 5)
        return;
    const bool *row = rows[index];
    const QList<QWidget *> colourGroup { ui->label_6, ui->label_7, ui->label_8, ui->labelPreView,
        ui->label_11, ui->label_10, ui->label_12, ui->ReduceR, ui->ReduceG, ui->ReduceB, ui->RSpinBox,
        ui->GSpinBox, ui->BSpinBox, ui->AddR, ui->AddG, ui->AddB, ui->label_13, ui->toolButtonColorA,
        ui->toolButtonColorB, ui->toolButtonColorC, ui->toolButtonColorD, ui->toolButtonColorE,
        ui->toolButtonColorF, ui->toolButtonColorG, ui->toolButtonColorH, ui->toolButtonColorI,
        ui->toolButtonColorJ, ui->toolButtonColorK, ui->toolButtonColorL, ui->toolButtonColorM,
        ui->toolButtonColorN };
    for (QWidget *widget : colourGroup)
        widget->setVisible(row[0]);
    ui->horizontalLight->setVisible(row[1]);
    ui->horizontalSpeed->setVisible(row[2]);
    ui->line->setVisible(row[3]);
    ui->line_2->setVisible(row[4]);
}

void LightModeSet::on_AddR_clicked()
{
    ui->RSpinBox->setValue(ui->RSpinBox->value() + 1);
}

void LightModeSet::on_AddG_clicked()
{
    ui->GSpinBox->setValue(ui->GSpinBox->value() + 1);
}

void LightModeSet::on_AddB_clicked()
{
    ui->BSpinBox->setValue(ui->BSpinBox->value() + 1);
}

void LightModeSet::on_ReduceR_clicked()
{
    ui->RSpinBox->setValue(ui->RSpinBox->value() - 1);
}

void LightModeSet::on_ReduceG_clicked()
{
    ui->GSpinBox->setValue(ui->GSpinBox->value() - 1);
}

void LightModeSet::on_ReduceB_clicked()
{
    ui->BSpinBox->setValue(ui->BSpinBox->value() - 1);
}

void LightModeSet::showPreview(int red, int green, int blue)
{
    ui->labelPreView->setStyleSheet(QStringLiteral("QLabel{background-color: rgb(%1,%2,%3);"
                                                   "border: 2px solid  rgb(220,220,220);}")
                                        .arg(red)
                                        .arg(green)
                                        .arg(blue));
}

void LightModeSet::showPreview()
{
    showPreview(ui->RSpinBox->value(), ui->GSpinBox->value(), ui->BSpinBox->value());
}

void LightModeSet::on_RSpinBox_valueChanged(int)
{
    showPreview();
}

void LightModeSet::on_GSpinBox_valueChanged(int)
{
    showPreview();
}

void LightModeSet::on_BSpinBox_valueChanged(int)
{
    showPreview();
}

void LightModeSet::applyPreset(int index)
{
    const Preset &preset = Presets[index];
    ui->RSpinBox->setValue(preset.r);
    ui->GSpinBox->setValue(preset.g);
    ui->BSpinBox->setValue(preset.b);
}

void LightModeSet::on_toolButtonColorA_clicked()
{
    applyPreset(0);
}
void LightModeSet::on_toolButtonColorB_clicked()
{
    applyPreset(1);
}
void LightModeSet::on_toolButtonColorC_clicked()
{
    applyPreset(2);
}
void LightModeSet::on_toolButtonColorD_clicked()
{
    applyPreset(3);
}
void LightModeSet::on_toolButtonColorE_clicked()
{
    applyPreset(4);
}
void LightModeSet::on_toolButtonColorF_clicked()
{
    applyPreset(5);
}
void LightModeSet::on_toolButtonColorG_clicked()
{
    applyPreset(6);
}
void LightModeSet::on_toolButtonColorH_clicked()
{
    applyPreset(7);
}
void LightModeSet::on_toolButtonColorI_clicked()
{
    applyPreset(8);
}
void LightModeSet::on_toolButtonColorJ_clicked()
{
    applyPreset(9);
}
void LightModeSet::on_toolButtonColorK_clicked()
{
    applyPreset(10);
}
void LightModeSet::on_toolButtonColorL_clicked()
{
    applyPreset(11);
}
void LightModeSet::on_toolButtonColorM_clicked()
{
    applyPreset(12);
}
void LightModeSet::on_toolButtonColorN_clicked()
{
    applyPreset(13);
}

void LightModeSet::SlotAllLanguage(int)
{
}

void LightModeSet::on_CloseButton_clicked()
{
    emit PostMsg::Instance()->SigButtonCheck();
    close();
}

void LightModeSet::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->pos();
    const bool onNumber = ui->RSpinBox->geometry().contains(at) || ui->GSpinBox->geometry().contains(at)
        || ui->BSpinBox->geometry().contains(at);
    if (!onNumber) {
        ui->RSpinBox->clearFocus();
        ui->GSpinBox->clearFocus();
        ui->BSpinBox->clearFocus();
        setFocus(Qt::OtherFocusReason);
    }
    // The board counts even while the colour group is hidden.
    if (!ui->label_7->geometry().contains(at))
        return;
    // The picker takes logical coordinates; the screen's own scale is applied where it
    // grabs. A screen that cannot be read keeps the current colour.
    const QColor colour = ScreenColorPicker::current()->colorAt(event->globalPos());
    if (!colour.isValid())
        return;
    ui->RSpinBox->setValue(colour.red());
    ui->GSpinBox->setValue(colour.green());
    ui->BSpinBox->setValue(colour.blue());
    showPreview(colour.red(), colour.green(), colour.blue());
}
