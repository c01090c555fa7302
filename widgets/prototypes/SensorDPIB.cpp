/*
 * Turns the events of eight rows of controls into device writes, and lets a host fill the same
 * rows. The form's row slots forward their stage number, 0 to 7, to sliderChanged, stageToggled or
 * chooseColor. Global flags decide what follows: uiInputEnabled and sensorPageLoading gate the
 * toggle, count and colour writes, while settingsBusy holds back a DPI write. The count list can
 * also exchange two stages before rows are hidden. stageColors keeps the colour texts apart from
 * what the buttons show, so changing one does not change the other.
 */
#include "widgets/prototypes/SensorDPIB.h"
#include "ui_SensorDPIB.h"

#include "core/codecs/DpiEncoder.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "hidusb/HIDUsb.h"
#include "widgets/prototypes/VariantSkin.h"
#include "widgets/sensor/SensorDPI.h"

#include <QButtonGroup>
#include <QColorDialog>

namespace
{
const char *const InitialStageColors[SensorDPIB::StageCount]
    = { "#ff0000", "#ffff00", "#ffaa00", "#00ff00", "#aaffff", "#aa55ff", "#9f0000", "#00d4d4" };
const char *const ResetPalette[SensorDPIB::StageCount]
    = { "#ff0000", "#00ffff", "#00ff00", "#ffffff", "#00ffff", "#ff557d", "#ff00ff", "#00ffff" };

// Guards the stage arrays: slider(), display(), colorButton() and toggle() index without a check,
// so a stage that comes from outside has to pass here first.
bool validStage(int stage)
{
    return stage >= 0 && stage < SensorDPIB::StageCount;
}

QString buttonSheet(const QString &color)
{
    return QStringLiteral("QToolButton{border:0px;border-radius:3px;background-position:center;"
                          "background-repeat:no-repeat;background-color:")
        + color + QStringLiteral(";}");
}

bool deviceOnline()
{
    return UsbFinderC_GetDeviceOnLine(devicePath.constData());
}
} // namespace

SensorDPIB::SensorDPIB(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::SensorDPIB)
{
    ui->setupUi(this);
    pictureDir = VariantSkin::sensorDir();
    for (int i = 0; i < StageCount; ++i)
        stageColors[i] = QString::fromLatin1(InitialStageColors[i]);

    stageGroup = new QButtonGroup(this);
    stageGroup->setExclusive(true);
    colorDialog = new QColorDialog(this);
    // setupUi connects the on_<object>_<signal> slots by name; SetColor does not follow that
    // pattern and needs its own connection.
    connect(colorDialog, &QColorDialog::colorSelected, this, &SensorDPIB::SetColor);

    ui->label->setStyleSheet(VariantSkin::labelSheet());
    VariantSkin::styleComboBox(ui->ChooseEvent, pictureDir);
    const QString sliderSheet = VariantSkin::sliderSheet(pictureDir, QStringLiteral("HuaKuai.png"), 0);
    const QString numberSheet = VariantSkin::numberBoxSheet();
    const QString toggleSheet = VariantSkin::checkBoxSheet(pictureDir);
    for (int i = 0; i < StageCount; ++i) {
        slider(i)->setStyleSheet(sliderSheet);
        display(i)->setStyleSheet(numberSheet);
        toggle(i)->setStyleSheet(toggleSheet);
        // The buttons start red whatever the stage colours are, until a host refreshes them.
        colorButton(i)->setStyleSheet(QLatin1Char('#') + colorButton(i)->objectName()
            + QStringLiteral("{border:0px;border-radius:3px;background-position:center;"
                             "background-repeat:no-repeat;background-color: rgb(255, 0, 0);}"));
    }
    // In an exclusive group, checking one toggle unchecks the previous one, so a change of stage
    // sends two toggled signals.
    for (int i = 0; i < StageCount; ++i)
        stageGroup->addButton(toggle(i));
}

SensorDPIB::~SensorDPIB()
{
    // Frees only the struct of pointers; the controls are children of this frame and go with it.
    delete ui;
}

QSlider *SensorDPIB::slider(int stage) const
{
    QSlider *const sliders[StageCount]
        = { ui->horizontalSliderA, ui->horizontalSliderB, ui->horizontalSliderC, ui->horizontalSliderD,
              ui->horizontalSliderE, ui->horizontalSliderF, ui->horizontalSliderG, ui->horizontalSliderH };
    return sliders[stage];
}

QSpinBox *SensorDPIB::display(int stage) const
{
    QSpinBox *const boxes[StageCount] = { ui->spinBoxA, ui->spinBoxB, ui->spinBoxC, ui->spinBoxD,
        ui->spinBoxE, ui->spinBoxF, ui->spinBoxG, ui->spinBoxH };
    return boxes[stage];
}

// The object names do not tell the stage or its colour: BlueButtonA is stage 0, whose initial
// colour is #ff0000. The order here must match the stage numbers in the clicked slots.
QToolButton *SensorDPIB::colorButton(int stage) const
{
    QToolButton *const buttons[StageCount]
        = { ui->BlueButtonA, ui->BrightRedButtonA, ui->RedButtonA, ui->YellowButtonA, ui->GreenButtonA,
              ui->PurpleButtonA, ui->LightBlueButtonA, ui->LightYellowButtonA };
    return buttons[stage];
}

QCheckBox *SensorDPIB::toggle(int stage) const
{
    QCheckBox *const toggles[StageCount] = { ui->MA, ui->MB, ui->MC, ui->MD, ui->ME, ui->MF, ui->MG, ui->MH };
    return toggles[stage];
}

// Works on the shared dpiRanges, so the result follows the ranges loaded at the time of the call.
// With a step of 50, a value of 1234 inside a range becomes 1200.
int SensorDPIB::SnapToRanges(int value, int *pageStep)
{
    return dpiRanges.snap(value, pageStep);
}

void SensorDPIB::sliderChanged(int stage, int value)
{
    // With input enabled and the device offline, the number follows the slider unsnapped, the
    // notice is sent and nothing is written.
    if (uiInputEnabled && !deviceOnline() && !sensorPageLoading) {
        display(stage)->setValue(value);
        emit PostMsg::Instance()->SigMouseOffLineo(0);
        return;
    }
    // Starts from the present step, because the snap leaves it alone when no range decides.
    int pageStep = slider(stage)->pageStep();
    const int snapped = SnapToRanges(value, &pageStep);
    slider(stage)->setPageStep(pageStep);
    // The slider stays where the user left it; the display shows what is written.
    display(stage)->setValue(snapped);
    // The display is already up to date here; settingsBusy only stops the write. uiInputEnabled is
    // not asked, so code that moves a slider without wanting a write must block its signals.
    if (!settingsBusy)
        SetDpiStageValue(stage, snapped);
}

void SensorDPIB::stageToggled(int stage, bool checked)
{
    // Drops the uncheck half of a stage change. While the page loads or input is off, currentStage
    // stays as it is too, and a host sets it through SetCurrentIndex.
    if (!checked || !uiInputEnabled || sensorPageLoading)
        return;
    currentStage = stage;
    SetFlashCurrentDPI(stage);
}

void SensorDPIB::setStageRow(int stage, int value)
{
    slider(stage)->setValue(value);
    display(stage)->setValue(value);
}

// Exchanges colour and DPI of two rows and makes `last` the current stage. With stage 5 current
// and a count index of 3, stage 5's values move to row 3 and row 3's to row 5, which the caller
// then hides. Both stages must be valid.
void SensorDPIB::swapStages(int current, int last)
{
    BlockSliderSignals(true);
    // Both rows are read before either is changed; otherwise the second row would get its own
    // values back. The DPI comes from the display, since a slider may stand at an unsnapped value.
    const QString currentColor = stageColors[current];
    const QString lastColor = stageColors[last];
    const int currentValue = display(current)->value();
    const int lastValue = display(last)->value();

    stageColors[current] = lastColor;
    ApplyStageColor(current);
    setStageRow(current, lastValue);
    stageColors[last] = currentColor;
    ApplyStageColor(last);
    setStageRow(last, currentValue);
    // The sliders are blocked but the toggles are not: if `last` was unchecked, stageToggled runs
    // here and, with input enabled, writes the new current stage before the swap is written.
    toggle(last)->setChecked(true);
    currentStage = last;

    if (uiInputEnabled) {
        // The swap is written from the stored stage entries, not from the numbers on the display.
        const FlashDataMap image = SettingsImage::snapshot();
        SetFlashDPIStageSwap(image.dpiStage[last], image.dpiStage[current], last, current, last);
    }
    BlockSliderSignals(false);
}

void SensorDPIB::on_ChooseEvent_currentIndexChanged(int index)
{
    // An emptied list reports -1; the mouse has eight stages at most.
    if (!validStage(index))
        return;
    if (!sensorPageLoading) {
        // The swap has to come before SetStageCount, while the current stage's values can still be
        // moved into the last row kept. An index equal to or above the current stage needs no
        // swap.
        if (index < currentStage && validStage(currentStage))
            swapStages(currentStage, index);
        SetStageCount(index);
    }
    if (!uiInputEnabled || sensorPageLoading)
        return;
    // The list index counts from 0, the device gets the number of stages: index 3 is written as 4.
    if (deviceOnline())
        SetFlashDPIStageCount(index + 1);
    else
        emit PostMsg::Instance()->SigMouseOffLineo(0);
}

void SensorDPIB::chooseColor(int stage)
{
    // show() returns at once and the colour arrives later through SetColor, so the stage has to be
    // remembered until then.
    colorSlot = stage;
    colorDialog->show();
}

void SensorDPIB::SetColor(QColor color)
{
    if (!validStage(colorSlot))
        return;
    // Two padded hex digits per channel keep the positions fixed for the parsing below: 255, 0, 10
    // becomes "#ff000a", and midRef(5, 2) reads "0a" as 10. Alpha is dropped.
    const QString text = QStringLiteral("#%1%2%3")
                             .arg(color.red(), 2, 16, QLatin1Char('0'))
                             .arg(color.green(), 2, 16, QLatin1Char('0'))
                             .arg(color.blue(), 2, 16, QLatin1Char('0'));
    stageColors[colorSlot] = text;
    if (uiInputEnabled && !sensorPageLoading)
        SetFlashDPIColor(colorSlot, text.midRef(1, 2).toInt(nullptr, 16),
            text.midRef(3, 2).toInt(nullptr, 16), text.midRef(5, 2).toInt(nullptr, 16));
    ApplyStageColor(colorSlot);
}

// ---- host operations ----

bool SensorDPIB::BlockCountSignals(bool block)
{
    return ui->ChooseEvent->blockSignals(block);
}

void SensorDPIB::ClearCount()
{
    // Clearing the list would otherwise report -1 to the count slot. The earlier blocking state is
    // put back, so this also works inside a BlockCountSignals(true) section.
    const bool was = ui->ChooseEvent->blockSignals(true);
    ui->ChooseEvent->clear();
    ui->ChooseEvent->blockSignals(was);
}

void SensorDPIB::InsertCountItem(int index, const QString &text)
{
    ui->ChooseEvent->insertItem(index, text);
}

void SensorDPIB::SetCountIndex(int index)
{
    // Runs the count slot when the index changes, which may swap stages and write the count; use
    // BlockCountSignals to prevent that.
    ui->ChooseEvent->setCurrentIndex(index);
}

// Sets a flag and does not count calls: one `false` ends the block however many times `true` was
// given.
void SensorDPIB::BlockSliderSignals(bool block)
{
    for (int i = 0; i < StageCount; ++i)
        slider(i)->blockSignals(block);
}

void SensorDPIB::SetSlidersEnabled(bool enabled)
{
    for (int i = 0; i < StageCount; ++i)
        slider(i)->setEnabled(enabled);
}

// Qt moves a slider whose value falls below the new minimum, and that runs sliderChanged unless
// the signals are blocked. The same holds for SetDPIMaximum and values above the new maximum.
void SensorDPIB::SetDPIMinimum(int value)
{
    for (int i = 0; i < StageCount; ++i)
        slider(i)->setMinimum(value);
}

void SensorDPIB::SetDPIMaximum(int value)
{
    for (int i = 0; i < StageCount; ++i)
        slider(i)->setMaximum(value);
}

void SensorDPIB::SetDPIValue(int value, int stage)
{
    if (!validStage(stage))
        return;
    // Saving the old state keeps a surrounding BlockSliderSignals(true) in force after this call.
    const bool was = slider(stage)->blockSignals(true);
    slider(stage)->setValue(value);
    slider(stage)->blockSignals(was);
}

void SensorDPIB::SetSpinValue(int value, int stage)
{
    if (validStage(stage))
        display(stage)->setValue(value);
}

void SensorDPIB::SetStageValue(int stage, const QString &dpi)
{
    if (!validStage(stage))
        return;
    // Text that is not a number gives 0, which slider and display then each clamp to their own
    // range.
    const int value = dpi.toInt();
    SetDPIValue(value, stage);
    display(stage)->setValue(value);
}

void SensorDPIB::SetStageColor(int stage, const QString &color)
{
    if (validStage(stage))
        stageColors[stage] = color;
}

QString SensorDPIB::StageColor(int stage) const
{
    return validStage(stage) ? stageColors[stage] : QString();
}

void SensorDPIB::ApplyStageColor(int stage)
{
    if (validStage(stage))
        colorButton(stage)->setStyleSheet(buttonSheet(stageColors[stage]));
}

void SensorDPIB::RefreshStageColors()
{
    for (int i = 0; i < StageCount; ++i)
        ApplyStageColor(i);
}

// Repaints the buttons only; stageColors keep their texts, so RefreshStageColors brings the stage
// colours back.
void SensorDPIB::ResetStageButtonColors()
{
    for (int i = 0; i < StageCount; ++i)
        colorButton(i)->setStyleSheet(buttonSheet(QString::fromLatin1(ResetPalette[i])));
}

void SensorDPIB::CheckStage(int stage)
{
    if (validStage(stage))
        toggle(stage)->setChecked(true);
}

void SensorDPIB::SelectStage(int stage)
{
    if (uiInputEnabled && !deviceOnline() && !sensorPageLoading) {
        emit PostMsg::Instance()->SigMouseOffLineo(0);
        return;
    }
    CheckStage(stage);
}

// Only records the stage: no toggle moves and nothing is written. An invalid number is accepted,
// and the count slot then makes no swap.
void SensorDPIB::SetCurrentIndex(int stage)
{
    currentStage = stage;
}

// Takes an index, not a count: 0 leaves one row and 7 all eight. Anything else leaves the rows as
// they are.
void SensorDPIB::SetStageCount(int countIndex)
{
    if (!validStage(countIndex))
        return;
    for (int i = 0; i < StageCount; ++i) {
        const bool shown = i <= countIndex;
        colorButton(i)->setVisible(shown);
        slider(i)->setVisible(shown);
        display(i)->setVisible(shown);
        toggle(i)->setVisible(shown);
    }
}

void SensorDPIB::SetText(const QString &text)
{
    ui->label->setText(text);
}

// ---- per-stage slots ----

void SensorDPIB::on_horizontalSliderA_valueChanged(int value)
{
    // Letters A to H stand for stages 0 to 7 here and in the toggle slots, in the order slider()
    // and toggle() list them.
    sliderChanged(0, value);
}
void SensorDPIB::on_horizontalSliderB_valueChanged(int value)
{
    sliderChanged(1, value);
}
void SensorDPIB::on_horizontalSliderC_valueChanged(int value)
{
    sliderChanged(2, value);
}
void SensorDPIB::on_horizontalSliderD_valueChanged(int value)
{
    sliderChanged(3, value);
}
void SensorDPIB::on_horizontalSliderE_valueChanged(int value)
{
    sliderChanged(4, value);
}
void SensorDPIB::on_horizontalSliderF_valueChanged(int value)
{
    sliderChanged(5, value);
}
void SensorDPIB::on_horizontalSliderG_valueChanged(int value)
{
    sliderChanged(6, value);
}
void SensorDPIB::on_horizontalSliderH_valueChanged(int value)
{
    sliderChanged(7, value);
}
void SensorDPIB::on_MA_toggled(bool checked)
{
    stageToggled(0, checked);
}
void SensorDPIB::on_MB_toggled(bool checked)
{
    stageToggled(1, checked);
}
void SensorDPIB::on_MC_toggled(bool checked)
{
    stageToggled(2, checked);
}
void SensorDPIB::on_MD_toggled(bool checked)
{
    stageToggled(3, checked);
}
void SensorDPIB::on_ME_toggled(bool checked)
{
    stageToggled(4, checked);
}
void SensorDPIB::on_MF_toggled(bool checked)
{
    stageToggled(5, checked);
}
void SensorDPIB::on_MG_toggled(bool checked)
{
    stageToggled(6, checked);
}
void SensorDPIB::on_MH_toggled(bool checked)
{
    stageToggled(7, checked);
}
void SensorDPIB::on_BlueButtonA_clicked()
{
    chooseColor(0);
}
void SensorDPIB::on_BrightRedButtonA_clicked()
{
    chooseColor(1);
}
void SensorDPIB::on_RedButtonA_clicked()
{
    chooseColor(2);
}
void SensorDPIB::on_YellowButtonA_clicked()
{
    chooseColor(3);
}
void SensorDPIB::on_GreenButtonA_clicked()
{
    chooseColor(4);
}
void SensorDPIB::on_PurpleButtonA_clicked()
{
    chooseColor(5);
}
void SensorDPIB::on_LightBlueButtonA_clicked()
{
    chooseColor(6);
}
void SensorDPIB::on_LightYellowButtonA_clicked()
{
    chooseColor(7);
}
