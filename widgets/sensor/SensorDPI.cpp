#include "widgets/sensor/SensorDPI.h"
#include "ui_SensorDPI.h"

#include "core/codecs/DpiEncoder.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Screen.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/PictureFile.h"
#include "hidusb/HIDUsb.h"
#include "widgets/common/ComboBoxSkin.h"
#include "widgets/common/PictureCache.h"
#include "widgets/common/ProcessFrame.h"
#include "widgets/common/SliderLock.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/sensor/DpiEditorSkin.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/sensor/StageMarker.h"
#include "widgets/sensor/StageSwatch.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QMouseEvent>
#include <QWheelEvent>

namespace
{
const QString DefaultStageColors[SensorDPI::StageCount] = {
    QStringLiteral("255,0,0"),
    QStringLiteral("0,0,255"),
    QStringLiteral("0,255,0"),
    QStringLiteral("255,255,0"),
    QStringLiteral("0,255,255"),
    QStringLiteral("255,0,255"),
    QStringLiteral("159,0,0"),
    QStringLiteral("0,212,252"),
};

// A whole triple of list items joined with ",".
QString joinTriple(const QStringList &items)
{
    return items.at(0).trimmed() + QLatin1Char(',') + items.at(1).trimmed() + QLatin1Char(',')
        + items.at(2).trimmed();
}

using ConfigTable::SkinColor;

bool validStage(int stage)
{
    return stage >= 0 && stage < SensorDPI::StageCount;
}

// Without the notice: the callers decide whether one is due.
bool deviceAnswers()
{
    return UsbFinderC_GetDeviceOnLine(devicePath.constData());
}

void raiseOfflineNotice()
{
    emit PostMsg::Instance()->SigMouseOffLineo(0);
}

} // namespace

SensorDPI::SensorDPI(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::SensorDPI)
{
    ui->setupUi(this);
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Sensor/");

    for (int i = 0; i < StageCount; ++i) {
        stageColor[i] = DefaultStageColors[i];
    }

    buttonColor = ConfigTable::colorTriple(SkinColor::Button);

    stageGroup = new QButtonGroup(this);
    stageGroup->setExclusive(true);
    colorGroup = new QButtonGroup(this);
    colorGroup->setExclusive(true);

    ComboBoxSkin::apply(ui->ChooseEvent, picturePath, ComboBoxSkin::Disabled::Unstyled);
    ui->ChooseEvent->setMaxVisibleItems(5);

    // Hidden stage buttons keep their place in the row; hidden swatches do not.
    QList<QWidget *> keepPlace = { ui->horizontalSliderC, ui->spinBoxA, ui->ReduceLevelA, ui->AddLevelA };
    for (int i = 0; i < StageCount; ++i)
        keepPlace.append(StageButton(i));
    for (QWidget *widget : keepPlace) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }

    for (int i = 0; i < StageCount; ++i) {
        stageRect[i] = StageButton(i)->geometry();
        colorRect[i] = Swatch(i)->geometry();
    }

    DpiEditorSkin::apply(ui, picturePath);
    const QString builtSheet = DpiEditorSkin::builtStageSheet(picturePath, buttonColor);
    for (int i = 0; i < StageCount; ++i)
        StageButton(i)->setStyleSheet(builtSheet);
    swatchFrame[0] = PictureCache::instance().pixmap(picturePath + QStringLiteral("MinB.png"));
    swatchFrame[1] = PictureCache::instance().pixmap(picturePath + QStringLiteral("MaxB.png"));
    for (int i = 0; i < StageCount; ++i) {
        // Plain red until a stage colour is applied.
        Swatch(i)->setColour(QColor(255, 0, 0));
        Swatch(i)->setFrame(swatchFrame[0]);
    }
    for (int i = 0; i < StageCount; ++i)
        stageGroup->addButton(StageButton(i));
    for (int i = 0; i < StageCount; ++i)
        colorGroup->addButton(Swatch(i));

    dragArea = QRect(0, 0, 728, 194);
    ui->horizontalSliderC->installEventFilter(this);
}

SensorDPI::~SensorDPI()
{
    delete ui;
}

QToolButton *SensorDPI::StageButton(int stage) const
{
    QToolButton *const buttons[StageCount] = { ui->BlueButton, ui->BrightRedButton, ui->RedButton,
        ui->YellowButton, ui->GreenButton, ui->PurpleButton, ui->LightBlueButton, ui->LightYellowButton };
    return buttons[stage];
}

StageSwatch *SensorDPI::Swatch(int stage) const
{
    StageSwatch *const swatches[StageCount]
        = { ui->BlueButtonA, ui->BrightRedButtonA, ui->RedButtonA, ui->YellowButtonA, ui->GreenButtonA,
              ui->PurpleButtonA, ui->LightBlueButtonA, ui->LightYellowButtonA };
    return swatches[stage];
}

void SensorDPI::PaintSwatch(int stage, bool selected)
{
    StageSwatch *swatch = Swatch(stage);
    swatch->setColour(StageSwatch::colourFromTriple(stageColor[stage]));
    swatch->setFrame(swatchFrame[selected ? 1 : 0]);
}

void SensorDPI::ShowStageLook(int stage, bool selected)
{
    const QRect &rect = stageRect[stage];
    QToolButton *button = StageButton(stage);
    if (selected) {
        button->setGeometry(rect.x() - 7, rect.y() - 7, 68, 70);
        button->setStyleSheet(
            DpiEditorSkin::stageSheet(picturePath, buttonColor, QStringLiteral("MaxA.png")));
    } else {
        button->setGeometry(rect.x(), rect.y(), 54, 56);
        button->setStyleSheet(
            DpiEditorSkin::stageSheet(picturePath, buttonColor, QStringLiteral("MinA.png")));
    }
}

void SensorDPI::ShowSwatchLook(int stage, bool selected)
{
    const QRect &rect = colorRect[stage];
    if (selected)
        Swatch(stage)->setGeometry(rect.x() - 8, rect.y() + 6, 66, 14);
    else
        Swatch(stage)->setGeometry(rect.x(), rect.y(), 50, 12);
    PaintSwatch(stage, selected);
}

void SensorDPI::ShowSliderValue(int value)
{
    const bool wasBlocked = ui->horizontalSliderC->blockSignals(true);
    ui->horizontalSliderC->setValue(value);
    ui->horizontalSliderC->blockSignals(wasBlocked);
    ui->spinBoxA->setValue(ui->horizontalSliderC->value());
}

QString SensorDPI::StageColor(int stage) const
{
    return validStage(stage) ? stageColor[stage] : QString();
}

void SensorDPI::LoadDefaults()
{
    const QStringList colors = ConfigTable::dpiColor(currentDevice.driveIndex);
    // Whole triples only: an incomplete last one leaves its stage's colour.
    for (int k = 0; k < StageCount && 3 * k + 2 < colors.size(); ++k)
        stageColor[k] = joinTriple(colors.mid(3 * k, 3));

    const QStringList grades = ConfigTable::dpiGrade(currentDevice.driveIndex);
    if (grades.size() < StageCount)
        return;
    for (int i = 0; i < StageCount; ++i) {
        Swatch(i)->setGeometry(colorRect[i].x(), colorRect[i].y(), 50, 12);
        PaintSwatch(i, false);
        StageButton(i)->setText(grades.at(i).trimmed());
    }
}

void SensorDPI::SetCurrentStage(int stage)
{
    if (!validStage(stage))
        return;
    currentStage = savedStage = stage;
    ShowSelectedStage(stage);
    emit PostMsg::Instance()->SigAddSensor(StageButton(stage)->text().toInt());
}

void SensorDPI::SetStageCount(int index)
{
    if (!validStage(index))
        return;
    for (int i = 0; i < StageCount; ++i)
        StageButton(i)->setVisible(i <= index);
    for (int i = 0; i < StageCount; ++i)
        Swatch(i)->setVisible(i <= index);
}

void SensorDPI::MoveMarker(int n)
{
    // The device's stage byte may hold anything; a stage it cannot mean leaves the row.
    if (n < 1 || n > StageCount)
        return;
    currentStage = savedStage = n - 1;
    ui->label_8->move(StageMarker::home(n - 1));
}

bool SensorDPI::SelectStageByMarker(int stage)
{
    if (!validStage(stage))
        return false;
    if (uiInputEnabled && !sensorPageLoading && !CheckDeviceOnLine())
        return false;
    StageButton(stage)->setChecked(true);
    return StageButton(stage)->isChecked();
}

void SensorDPI::SetStageText(int stage, QString text)
{
    if (validStage(stage))
        StageButton(stage)->setText(text);
}

void SensorDPI::SetStageColor(int stage, QString color)
{
    if (!validStage(stage))
        return;
    const auto component = [&color](int at) { return QString::number(color.mid(at, 2).toInt(nullptr, 16)); };
    stageColor[stage] = component(1) + QLatin1Char(',') + component(3) + QLatin1Char(',') + component(5);
}

void SensorDPI::RefreshSwatch(int stage)
{
    if (!validStage(stage))
        return;
    PaintSwatch(stage, Swatch(stage)->isChecked());
}

void SensorDPI::ShowColorDialog()
{
    // Made on first use: a colour dialog is a large window most sessions never open.
    if (!colorDialog) {
        colorDialog = new QColorDialog(this);
        connect(colorDialog, SIGNAL(colorSelected(QColor)), this, SLOT(SetColor(QColor)));
        // Scaled to the screen as the rest of the window was at start.
        ScaleWidgetFonts(colorDialog, ProcessFrame::fontScaleFactor(Screen::logicalDpiX()));
    }
    // The dialog waits for the user without blocking, while the mouse's DPI button or
    // a click may check another stage: the choice belongs to the stage it opened for.
    colorStage = -1;
    for (int stage = 0; stage < StageCount; ++stage)
        if (Swatch(stage)->isChecked())
            colorStage = stage;
    // Opens on the colour the stage has, not on the last one picked for any stage.
    if (validStage(colorStage))
        colorDialog->setCurrentColor(StageSwatch::colourFromTriple(stageColor[colorStage]));
    showColorDialog(colorDialog);
}

void SensorDPI::SwatchClicked(int stage)
{
    if (validStage(stage) && Swatch(stage)->isChecked())
        ShowColorDialog();
}

void SensorDPI::DiscardColorDialog()
{
    colorStage = -1;
    // A press held on the selected swatch opens the dialog as it is let go, for the
    // stage selected then: one of what is shown now.
    swatchPressed = false;
    if (colorDialog && colorDialog->isVisible())
        colorDialog->reject();
}

void SensorDPI::SetColor(QColor color)
{
    const int stage = colorStage;
    colorStage = -1;
    if (!validStage(stage))
        return;
    if (!CheckDeviceOnLine())
        return;

    const QString previous = stageColor[stage];
    stageColor[stage] = QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
    // A refused colour goes back, so the swatch keeps showing what the mouse has.
    if (uiInputEnabled && !sensorPageLoading
        && !SetFlashDPIColor(stage, color.red(), color.green(), color.blue()))
        stageColor[stage] = previous;
    RefreshSwatch(stage);
}

void SensorDPI::ShowSelectedStage(int stage)
{
    QList<QAbstractButton *> row;
    for (int i = 0; i < StageCount; ++i)
        row << StageButton(i) << Swatch(i);
    for (QAbstractButton *button : row)
        button->blockSignals(true);

    if (validStage(stage)) {
        // A drag under way, of the slider or the marker, was meant for the stage shown
        // before.
        endSliderDrag(ui->horizontalSliderC);
        markerDragging = false;
        // Silently: the value slot would take the value for whichever stage is checked now.
        bool hasDpi = false;
        ShowSliderValue(StageButton(stage)->text().toInt(&hasDpi));
        StageButton(stage)->setChecked(true);
        Swatch(stage)->setChecked(true);
        // A DPI the slider cannot reach stays on the stage: it is what the mouse holds.
        if (!hasDpi)
            StageButton(stage)->setText(QString::number(ui->horizontalSliderC->value()));
        for (int i = 0; i < StageCount; ++i) {
            ShowStageLook(i, i == stage);
            ShowSwatchLook(i, i == stage);
        }
        ui->label_8->move(StageMarker::home(stage));
    }

    for (QAbstractButton *button : row)
        button->blockSignals(false);
    ui->horizontalSliderC->blockSignals(false);
}

void SensorDPI::UpdateStageStyle(int index)
{
    if (!validStage(index))
        return;
    for (int i = 0; i < StageCount; ++i) {
        if (i != index)
            Swatch(i)->setGeometry(colorRect[i].x(), colorRect[i].y(), 50, 12);
        PaintSwatch(i, i == index);
    }
}

void SensorDPI::ResetOtherSwatches(int stage)
{
    if (!validStage(stage))
        return;
    for (int i = 0; i < StageCount; ++i) {
        if (i != stage)
            ShowSwatchLook(i, false);
    }
}

bool SensorDPI::BlockCountSignals(bool block)
{
    return ui->ChooseEvent->blockSignals(block);
}

void SensorDPI::ClearCount()
{
    ui->ChooseEvent->blockSignals(true);
    ui->ChooseEvent->clear();
    ui->ChooseEvent->blockSignals(false);
}

void SensorDPI::InsertCountItem(int index, QString text)
{
    ui->ChooseEvent->insertItem(index, text);
}

void SensorDPI::SetCountIndex(int index)
{
    if (!validStage(index))
        return;
    countIndex = index;
    ui->ChooseEvent->setCurrentIndex(index);
}

void SensorDPI::SetCount(int count)
{
    if (count >= 1 && count <= StageCount)
        stageCount = count;
}

void SensorDPI::SetCurrentIndex(int stage)
{
    if (validStage(stage))
        currentStage = savedStage = stage;
}

bool SensorDPI::BlockSliderSignals(bool block)
{
    return ui->horizontalSliderC->blockSignals(block);
}

void SensorDPI::SetSliderEnabled(bool enabled)
{
    ui->horizontalSliderC->setEnabled(enabled);
}

void SensorDPI::ReleaseSlider()
{
    ui->horizontalSliderC->setEnabled(true);
    ui->horizontalSliderC->blockSignals(false);
}

void SensorDPI::SetDPIMinimum(int value)
{
    ui->horizontalSliderC->setMinimum(value);
}

void SensorDPI::SetDPIMaximum(int value)
{
    ui->horizontalSliderC->setMaximum(value);
}

void SensorDPI::SetDPIValue(int value)
{
    ui->horizontalSliderC->setValue(value);
}

void SensorDPI::SetSpinValue(int value)
{
    ui->spinBoxA->setValue(value);
}

void SensorDPI::SetText(QString text)
{
    ui->label->setText(text);
}

void SensorDPI::StageToggled(int stage, bool checked)
{
    ShowStageLook(stage, checked);
    if (!checked || !uiInputEnabled || sensorPageLoading)
        return;
    savedStage = currentStage;
    currentStage = stage;
    if (!SetFlashCurrentDPI(stage)) {
        ShowSelectedStage(savedStage);
        currentStage = savedStage;
        return;
    }
    ResetOtherSwatches(stage);
    Swatch(stage)->setChecked(true);
    currentStage = savedStage = stage;
    ui->label_8->move(StageMarker::home(stage));
    emit PostMsg::Instance()->SigAddSensor(StageButton(stage)->text().toInt());
}

void SensorDPI::SwatchToggled(int stage, bool checked)
{
    if (!checked) {
        ShowSwatchLook(stage, false);
        return;
    }
    ShowSwatchLook(stage, true);
    StageButton(stage)->setChecked(true);
    // A refused selection has put the previous stage's row back.
    if (!StageButton(stage)->isChecked())
        return;
    // Silently: showing a stage's DPI is no change to write.
    ShowSliderValue(StageButton(stage)->text().toInt());
}

bool SensorDPI::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->horizontalSliderC || event->type() != QEvent::Wheel)
        return QFrame::eventFilter(watched, event);
    // The slider's own wheel moves the platform's lines per notch in its single step,
    // which is less than the coarser ranges' steps: the DPI would snap back.
    event->accept();
    // A slider reverted while offline waits, disabled, for the next fill.
    if (!ui->horizontalSliderC->isEnabled())
        return true;
    const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
    wheelRemainder += delta.y() != 0 ? delta.y() : delta.x();
    const int notches = wheelRemainder / 120;
    wheelRemainder %= 120;
    for (int i = 0; i < qAbs(notches); ++i) {
        if (notches > 0)
            on_AddLevelA_clicked();
        else
            on_ReduceLevelA_clicked();
    }
    return true;
}

int SensorDPI::SelectedSwatchAt(const QPoint &point) const
{
    for (int stage = 0; stage < StageCount; ++stage)
        if (Swatch(stage)->isChecked() && !Swatch(stage)->isHidden()
            && Swatch(stage)->geometry().contains(point))
            return stage;
    return -1;
}

void SensorDPI::mousePressEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    // The marker lies over the lower half of the selected stage's swatch; a press there
    // is meant for the swatch.
    swatchPressed = SelectedSwatchAt(event->pos()) >= 0;
    if (swatchPressed)
        return;
    if (ui->label_8->geometry().contains(event->pos()) && CheckDeviceOnLine()) {
        markerDragging = true;
        dragOffset = event->pos() - ui->label_8->pos();
    }
}

void SensorDPI::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton || !markerDragging)
        return;
    if (dragArea.contains(event->pos()))
        ui->label_8->move(event->pos() - dragOffset);
    else
        DropMarker(event->pos());
}

void SensorDPI::mouseReleaseEvent(QMouseEvent *event)
{
    if (swatchPressed) {
        swatchPressed = false;
        // As a click on the swatch itself.
        if (SelectedSwatchAt(event->pos()) >= 0)
            ShowColorDialog();
        return;
    }
    if (markerDragging)
        DropMarker(event->pos());
}

void SensorDPI::DropMarker(const QPoint &point)
{
    markerDragging = false;
    const bool onMarker = ui->label_8->geometry().contains(point);
    const int from = currentStage;
    ui->label_8->move(StageMarker::home(from));
    if (!onMarker)
        return;
    const StageMarker::Drop drop = StageMarker::dropAt(from, point.x(), ui->ChooseEvent->currentIndex());
    if (drop.kind == StageMarker::Drop::PastCount) {
        if (uiInputEnabled)
            SetFlashCurrentDPIShown(from);
        return;
    }
    if (drop.kind != StageMarker::Drop::Stage)
        return;

    // Offline, the notice is raised once and the marker stays on the stage the device has.
    if (!SelectStageByMarker(drop.stage)) {
        ShowSelectedStage(currentStage);
        return;
    }
    currentStage = savedStage = drop.stage;
    ui->label_8->move(StageMarker::home(drop.stage));
    if (uiInputEnabled)
        SetFlashCurrentDPI(drop.stage);
}

int SensorDPI::SnapDpi(int value)
{
    int pageStep = ui->horizontalSliderC->pageStep();
    const int snapped = dpiRanges.snap(value, &pageStep);
    ui->horizontalSliderC->setPageStep(pageStep);
    return snapped;
}

int SensorDPI::HeldDpi() const
{
    for (int i = 0; i < StageCount; ++i)
        if (StageButton(i)->isChecked())
            return StageButton(i)->text().toInt();
    return ui->spinBoxA->value();
}

void SensorDPI::RevertSlider()
{
    ui->horizontalSliderC->blockSignals(true);
    ui->horizontalSliderC->setEnabled(false);
    // A drag has moved the value box along; both go back to the DPI the mouse holds.
    const int held = HeldDpi();
    ui->horizontalSliderC->setValue(held);
    ui->spinBoxA->setValue(held);
}

void SensorDPI::on_horizontalSliderC_sliderMoved(int position)
{
    const int value = SnapDpi(position);
    if (!sensorPageLoading && !deviceAnswers()) {
        RevertSlider();
        return;
    }
    ui->spinBoxA->setValue(value);
}

void SensorDPI::on_horizontalSliderC_valueChanged(int value)
{
    if (uiInputEnabled && !sensorPageLoading && !deviceAnswers()) {
        RevertSlider();
        raiseOfflineNotice();
        return;
    }
    int dpi = SnapDpi(value);
    int stage = -1;
    for (int i = 0; i < StageCount && stage < 0; ++i) {
        if (StageButton(i)->isChecked())
            stage = i;
    }
    const bool write = uiInputEnabled && !sensorPageLoading && !settingsBusy;
    if (write && stage >= 0) {
        int written = 0;
        if (!SetDpiStageValue(stage, dpi, &written)) {
            // The stage keeps the DPI the device has; slider and value box, which a drag
            // has moved meanwhile, go back to it.
            ShowSliderValue(HeldDpi());
            return;
        }
        dpi = written;
    }
    if (stage >= 0)
        StageButton(stage)->setText(QString::number(dpi));
    ui->spinBoxA->setValue(dpi);
    if (ui->horizontalSliderC->value() != dpi)
        ShowSliderValue(dpi);
    if (write)
        emit PostMsg::Instance()->SigAddSensor(dpi);
}

void SensorDPI::on_AddLevelA_clicked()
{
    if (uiInputEnabled && !deviceAnswers()) {
        raiseOfflineNotice();
        return;
    }
    ui->horizontalSliderC->setValue(dpiRanges.stepUp(ui->spinBoxA->value()));
}

void SensorDPI::on_ReduceLevelA_clicked()
{
    if (uiInputEnabled && !deviceAnswers()) {
        raiseOfflineNotice();
        return;
    }
    ui->horizontalSliderC->setValue(dpiRanges.stepDown(ui->spinBoxA->value()));
}

void SensorDPI::on_ChooseEvent_currentIndexChanged(int index)
{
    const auto keepCount = [this] {
        const bool blocked = ui->ChooseEvent->blockSignals(true);
        ui->ChooseEvent->setCurrentIndex(countIndex);
        ui->ChooseEvent->blockSignals(blocked);
    };
    if (!CheckDeviceOnLine()) {
        keepCount();
        return;
    }
    if (sensorPageLoading) {
        countIndex = index;
        return;
    }
    if (!validStage(index))
        return;

    // The device takes the change first; a refusal leaves the row, texts, colours and
    // marker as they were, and the list goes back.
    const int from = currentStage;
    const bool swap = index < from;
    if (uiInputEnabled) {
        bool taken = false;
        if (swap) {
            const FlashDataMap image = SettingsImage::snapshot();
            taken = SetFlashDPIStageSwap(image.dpiStage[from], image.dpiStage[index], from, index, index);
        } else {
            taken = SetFlashDPIStageCount(index + 1);
        }
        if (!taken) {
            keepCount();
            return;
        }
    }
    countIndex = index;

    if (swap) {
        const QString fromText = StageButton(from)->text();
        const QString toText = StageButton(index)->text();
        const QString fromColor = stageColor[from];
        stageColor[from] = stageColor[index];
        stageColor[index] = fromColor;
        StageButton(from)->setText(toText);
        StageButton(index)->setText(fromText);
        // An open colour dialog follows its stage to its new place.
        if (colorStage == from)
            colorStage = index;
        else if (colorStage == index)
            colorStage = from;
        currentStage = savedStage = index;
        ShowSelectedStage(index);
        RefreshSwatch(from);
        RefreshSwatch(index);
        emit PostMsg::Instance()->SigAddSensor(fromText.toInt());
    }
    SetStageCount(index);
    // The mouse's own stage may lie beyond the count it held, and the row showed the last
    // stage for it; with the count alone written, the mouse runs its own stage once the
    // new count reaches it, so the row shows that one (writing nothing).
    if (uiInputEnabled && !swap) {
        const int held = FitCurrentStage(SettingsImage::snapshot().dpiStageCurrent, index + 1);
        if (held != currentStage)
            SetCurrentStage(held);
    }
}

bool SetDpiStageValue(int stage, int dpi, int *writtenDpi)
{
    if (stage < 0 || stage >= FlashDataMap::StageCount)
        return false;
    const StageDpiCode encoded = EncodeStageDpi(sensorDescription, sensorId, dpiRanges, dpi);
    if (!encoded.valid())
        return false;
    if (!SetFlashDPIValue(stage, encoded.codeByte, encoded.codeByte, encoded.rangeByte))
        return false;
    if (writtenDpi)
        *writtenDpi = encoded.dpi;
    return true;
}
