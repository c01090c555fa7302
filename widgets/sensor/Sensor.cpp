/*
 * Shows a settings image in the page's controls and turns the user's changes into SetFlash calls.
 * Images arrive as PostMsg signals and go through fillFromImage; smaller signals change only the
 * report rate, the mode or the DPI stage, and a reset shows fixed defaults. Slots that write test
 * uiInputEnabled, and some also sensorPageLoading, so that values set by the program are not sent
 * back. modeIndex and performanceTimeIndex remember the rows to return to when a write is refused.
 * sensorId has to be set before the sensor's features are looked up.
 */
#include "widgets/sensor/Sensor.h"
#include "ui_Sensor.h"

#include "core/codecs/DpiEncoder.h"
#include "core/codecs/SettingCodes.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/hub/ProcessLifetime.h"
#include "core/platform/AppPaths.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/LevelFile.h"
#include "core/settings/PictureFile.h"
#include "io/WholeFile.h"
#include "widgets/common/ComboBoxSkin.h"
#include "widgets/common/InfoIcon.h"
#include "widgets/common/InputUnderWay.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QListView>
#include <QSignalBlocker>

namespace
{
ProcessLifetime<SensorTable> keptSensorDescription;
}
SensorTable &sensorDescription = keptSensorDescription.value;
QString sensorId;

namespace
{
// The performance time, by PerformanceOpen's index.
const auto &PerformanceTimeCodes = SettingCodes::TimeCodes;
const int PerformanceTimeCount = SettingCodes::TimeCount;
// The row shown while the mode is forced. on_ModelChoose_currentIndexChanged ignores it, so it is
// never written as a mode from there.
const int ForcedModeIndex = 2;

// The fast rates a receiver kind offers, as the rate panel's capability level; -1
// leaves the panel as it is.
int rateCapability(int receiverMode)
{
    switch (receiverMode) {
    case 0:
    case 2:
        return 0;
    case 1:
        return 1;
    case 4:
        return 2;
    case 3:
    case 5:
        return 3;
    default:
        return -1;
    }
}

bool fastRate(int code)
{
    // Takes a rate code, not a number of Hz. The border is inclusive: a code for 2000 Hz is fast,
    // one for 1000 Hz is not.
    return SettingCodes::reportRateHz(code) >= 2000;
}

bool fastRateReceiver(int mode)
{
    // Not the same grouping as rateCapability: mode 3 shares level 3 with mode 5 there but is left
    // out here, so one list cannot stand in for the other.
    return mode == 1 || mode == 4 || mode == 5;
}

QString sensorText(const char *key, int language)
{
    return languageText(LanguageTables::sensor, QLatin1String(key), language);
}
} // namespace

Sensor::Sensor(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Sensor)
{
    ui->setupUi(this);
    formReady = true;
    ui->frame_3->setVisible(true);
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Sensor/");
    // Has to be set before ReadLevelFile, which builds the path of Level.ini from it.
    settingsDir = AppDataDir() + QStringLiteral("/usersetting/SensorPage");

    PostMsg::Connect(SIGNAL(SigHideModel(int)), this, SLOT(SlotHideModel(int)));
    WholeFile::makeFolder(settingsDir, AppDataDir());
    ReadLevelFile();

    ComboBoxSkin::apply(ui->ModelChoose, picturePath, ComboBoxSkin::Disabled::Dimmed);
    ComboBoxSkin::apply(ui->PerformanceOpen, picturePath, ComboBoxSkin::Disabled::Dimmed);
    ui->PerformanceOpen->setMaxVisibleItems(5);

    static bool descriptionRead = false;
    if (!descriptionRead) {
        // StageDpi is static but decodes with this same table, so it depends on this load having
        // run.
        sensorDescription.load(SensorTable::shippedPath());
        descriptionRead = true;
    }

    const QString labelColor = ConfigTable::colorTriple(ConfigTable::SkinColor::Label);
    ui->label_5->setStyleSheet(QStringLiteral("QLabel{color: rgb(") + labelColor + QStringLiteral(";);}"));
    const QString tips
        = QStringLiteral("QLabel{border-image: url(") + picturePath + QStringLiteral("Tips.png);}");
    ui->label->setStyleSheet(tips);
    ui->label_2->setStyleSheet(tips);
    ui->Performance->setStyleSheet(QStringLiteral("QCheckBox{color: rgb(") + labelColor
        + QStringLiteral(";);}QCheckBox::indicator:checked {image: url(") + picturePath
        + QStringLiteral("CheckBoxChecked.png);}QCheckBox::indicator:unchecked {image: url(") + picturePath
        + QStringLiteral("CheckBox.png);}"));
    // Only the body of the rule; each line below puts its own object name in front, so the picture
    // applies to that one widget and not to its children.
    const QString title
        = QStringLiteral("{border-image: url(") + picturePath + QStringLiteral("Title.png);}");
    ui->TitleButton->setStyleSheet(QStringLiteral("#TitleButton") + title);
    ui->TitleButton_2->setStyleSheet(QStringLiteral("#TitleButton_2") + title);
    ui->TitleButton_4->setStyleSheet(QStringLiteral("#TitleButton_4") + title);

    // Null if the list's view is of another class, which is why each use of it to hide or show row
    // 2 tests it first.
    modeListView = qobject_cast<QListView *>(ui->ModelChoose->view());

    // A blocking queued connection holds the emitting thread until the slot has returned, so the
    // device thread goes on only when the page shows the new state. Emitting one of these four
    // signals from the page's own thread would deadlock.
    PostMsg::Connect(SIGNAL(SigUpDataLightSensor(FlashDataMap)), this,
        SLOT(SlotUpDataSenSorUISensor(FlashDataMap)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigFormReset()), this, SLOT(SlotFormReset()), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataReportRate(int)), this, SLOT(SlotUpDataReportRate(int)),
        Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataDPI(int)), this, SLOT(SlotUpDataDPI(int)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataSensorUIB(FlashDataMap)), this, SLOT(SlotUpDataSenSorUIB(FlashDataMap)));
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    PostMsg::Connect(SIGNAL(SigSelectMouseInfo(DeviceAllInfo)), this, SLOT(SlotDeviceLeft()));
    PostMsg::Connect(SIGNAL(SigMainPageChange()), this, SLOT(SlotDeviceLeft()));
    // The signal tells only of later changes, so the first texts are set by a direct call.
    SlotAllLanguage(languageIndex);
}

Sensor::~Sensor()
{
    // The device thread may be blocked in an emit to this page.
    PostMsg::Detach(this);
    // Only after Detach: a slot still connected would reach into the deleted form.
    delete ui;
}

int Sensor::StageDpi(const DpiStage &stage, const QString &sensor)
{
    return DecodeStageDpi(sensorDescription, sensor, stage);
}

void Sensor::ReadLevelFile()
{
    // SetCount takes 1 to StageCount only, so any other number from the file leaves the editor's
    // count as it is.
    ui->frameDpi->SetCount(LevelFile::read(settingsDir + QStringLiteral("/Level.ini")));
}

bool Sensor::WriteLevelFile(int level)
{
    return LevelFile::write(settingsDir + QStringLiteral("/Level.ini"), level, AppDataDir());
}

void Sensor::SetButtonIcon(QAbstractButton *button, const QString &path)
{
    button->setIconSize(button->size());
    button->setIcon(QIcon(path));
}

bool Sensor::ShowReportRate(int code)
{
    const int index = SettingCodes::reportRateIndex(code);
    if (index < 0)
        return false;
    ui->frameRate->SetRate(index);
    // A wired mouse runs 2000 and 4000 Hz at 1000 Hz, whether a fill or the mouse's own
    // report shows the rate.
    const int rateHz = SettingCodes::reportRateHz(code);
    // Replaces the row set just above; a wired mouse at any other rate, and a wireless one at
    // every rate, keep that row.
    if (currentDevice.wired && (rateHz == 2000 || rateHz == 4000))
        ui->frameRate->SetRate(SettingCodes::ReportRate1000Hz);
    return true;
}

bool Sensor::SensorModeSelectable() const
{
    return sensorDescription.supports(SensorTable::SensorModeSel, sensorId);
}

// Shows row 2 first, since ReleaseSensorMode hides it. The blocker keeps the list's slot from
// running, so modeIndex is set by hand. Nothing is written to the mouse.
void Sensor::ForceSensorMode()
{
    if (modeListView)
        modeListView->setRowHidden(ForcedModeIndex, false);
    const QSignalBlocker blocker(ui->ModelChoose);
    ui->ModelChoose->setCurrentIndex(ForcedModeIndex);
    modeIndex = ForcedModeIndex;
    ui->ModelChoose->setEnabled(false);
}

// Undoes ForceSensorMode. modeIndex is set by hand because the slot is blocked, and row 2 is
// hidden last, once the selection has moved to the stored mode.
void Sensor::ReleaseSensorMode()
{
    ui->ModelChoose->setEnabled(true);
    // The mode the mouse holds: showing it writes nothing back.
    const int mode = SettingsImage::snapshot().sensorMode;
    const QSignalBlocker blocker(ui->ModelChoose);
    ui->ModelChoose->setCurrentIndex(mode);
    modeIndex = mode;
    if (modeListView)
        modeListView->setRowHidden(ForcedModeIndex, true);
}

// Puts a whole image on the page. The order matters: input under way is ended first, the stage
// count and current stage are fitted before anything uses them, the sensor id comes before the
// feature checks, and colours, slider bounds and stage texts come before the calls that paint or
// select a stage from them.
void Sensor::fillFromImage(const FlashDataMap &img, PageFillSource source)
{
    SensorDPI *dpi = ui->frameDpi;
    // A colour chosen after this would land on what the new image holds at that stage.
    dpi->DiscardColorDialog();
    endInputUnderWay(this);
    // RevertSlider leaves the slider disabled and blocked when the mouse does not answer; this
    // fill is what brings it back.
    dpi->ReleaseSlider();
    dpi->ClearCount();
    // Keeps the bounds and values set below from reaching on_horizontalSliderC_valueChanged, which
    // would put them on whichever stage is still checked. SetCurrentStage near the end lifts the
    // block through ShowSelectedStage, so slider changes belong before it.
    dpi->BlockSliderSignals(true);
    dpi->SetSliderEnabled(true);

    // Has to exist before the controls change and live until the fill returns: it is given
    // sensorPageLoading, which the slots test before they write.
    const PageFill fill(sensorPageLoading, sensorPageRefreshed, source);

    // The device's bytes may hold anything; the editor shows a count and a stage it has.
    const int stageCount = FitStageCount(img.dpiStageCount);
    const int current = FitCurrentStage(img.dpiStageCurrent, stageCount);
    dpi->SetCount(stageCount);
    dpi->SetCurrentIndex(current);

    ShowReportRate(img.reportRate);

    const int drive = currentDevice.driveIndex;
    // SensorModeSelectable, StageDpi and ShowModelControls below look the sensor up by this id;
    // set later, they would answer for the model shown before.
    sensorId = ConfigTable::sensor(drive);
    // Both branches act, because the panel may still have the extra choice from the previous
    // model.
    if (sensorId == QLatin1String("3950"))
        ui->frameLOD->AddLOD07();
    else
        ui->frameLOD->RemoveLOD07();

    if (SensorModeSelectable()) {
        ui->ModelChoose->setEnabled(true);
        // A wired mouse is forced at any rate; a wireless one needs both a fast receiver and a
        // fast rate. Mode 4 is therefore forced at 2000 Hz but not at 1000 Hz, and mode 0 at
        // neither.
        const bool forced
            = currentDevice.wired || (fastRateReceiver(currentDevice.mode) && fastRate(img.reportRate));
        if (forced) {
            ui->ModelChoose->setCurrentIndex(ForcedModeIndex);
            modeIndex = ForcedModeIndex;
            ui->ModelChoose->setEnabled(false);
        } else {
            ui->ModelChoose->setCurrentIndex(img.sensorMode);
            modeIndex = img.sensorMode;
            if (modeListView)
                modeListView->setRowHidden(ForcedModeIndex, true);
        }
    } else {
        ui->ModelChoose->setEnabled(false);
    }

    // The image counts from 1 and the panel from 0, so a stored 2 selects row 1.
    ui->frameLOD->SetLOD(img.liftOffDistance - 1);

    const bool performance = img.performance != 0;
    // setChecked emits no clicked, so nothing is written, and Sig20KOpen has to be sent here. It
    // emits toggled only on a change, so the time list is enabled or disabled explicitly as well.
    ui->Performance->setChecked(performance);
    ui->PerformanceOpen->setEnabled(performance);
    emit PostMsg::Instance()->Sig20KOpen(performance);

    const int timeIndex = SettingCodes::timeIndex(img.performanceTime);
    // A time code without a row leaves both the list and the remembered index as they were.
    if (timeIndex >= 0) {
        ui->PerformanceOpen->setCurrentIndex(timeIndex);
        performanceTimeIndex = timeIndex;
    }

    ui->frame->SetChecked(img.rippleControl != 0);
    ui->frame_4->SetChecked(img.angleSnapping != 0);
    ui->frame_3->SetChecked(img.motionSync != 0);

    // The list offers the model's stage count, and at least the count the mouse holds
    // (its own bytes or a cache may hold more): otherwise it could not show that count.
    const int count
        = qBound(0, qMax(ConfigTable::dpiMaxGrade(drive), stageCount), int(FlashDataMap::StageCount));
    // Inserting into the empty list makes its first row current, which would run
    // on_ChooseEvent_currentIndexChanged, with its online check, in the middle of the fill.
    const bool countBlocked = dpi->BlockCountSignals(true);
    for (int j = 0; j < count; ++j) {
        const DpiStage &stage = img.dpiStage[j];
        // Each part is padded to two hex digits because SetStageColor cuts the text at fixed
        // places: 255, 128, 5 becomes "#ff8005" and is stored as "255,128,5". Without the padding
        // a 5 would shift what follows.
        dpi->SetStageColor(j,
            QStringLiteral("#%1%2%3")
                .arg(stage.red, 2, 16, QLatin1Char('0'))
                .arg(stage.green, 2, 16, QLatin1Char('0'))
                .arg(stage.blue, 2, 16, QLatin1Char('0')));
        dpi->InsertCountItem(j, QString::number(j + 1));
    }
    dpi->BlockCountSignals(countBlocked);
    // Paints the swatches from the colours the loop has just stored, so it has to follow the loop.
    dpi->UpdateStageStyle(current);

    // A list the slider cannot step through leaves the slider bounds as they were.
    dpiRanges = DpiRanges::fromList(ConfigTable::dpiRange(drive));
    if (dpiRanges.count() > 0) {
        // The bounds run from the first range's minimum to the last one's maximum, which spans the
        // whole list when the ranges rise: 50 to 10000 and 10000 to 30000 give 50 and 30000.
        dpiMinText = QString::number(dpiRanges.minima.first());
        dpiMaxText = QString::number(dpiRanges.maxima.last());
    }
    dpi->SetDPIMaximum(dpiMaxText.toInt());
    dpi->SetDPIMinimum(dpiMinText.toInt());

    // Follows the bounds, since a slider clamps its value to them, and precedes SetCurrentStage,
    // which takes the slider's value from the stage button's text.
    for (int i = 0; i < count; ++i) {
        const int stageDpi = StageDpi(img.dpiStage[i], sensorId);
        dpi->SetStageText(i, QString::number(stageDpi));
        if (i == current) {
            emit PostMsg::Instance()->SigAddSensor(stageDpi);
            dpi->SetDPIValue(stageDpi);
            dpi->SetSpinValue(stageDpi);
        }
    }

    // These calls count differently: the first two take the index of the last stage, MoveMarker
    // counts stages from 1 and SetCurrentStage from 0. Six stages with the third selected give 5,
    // 5, 3 and 2.
    dpi->SetStageCount(stageCount - 1);
    dpi->SetCountIndex(stageCount - 1);
    dpi->MoveMarker(current + 1);
    dpi->SetCurrentStage(current);

    const int capability = rateCapability(currentDevice.mode);
    if (capability >= 0)
        ui->frameRate->SetRateCapability(capability);

    ShowModelControls();

    dpi->BlockSliderSignals(false);
    emit PostMsg::Instance()->SigtVis(0);
}

// Reads currentDevice and sensorId, so both must already belong to the opened model when this is
// called.
void Sensor::ShowModelControls()
{
    // The loop sets the visibility in both cases, so controls hidden for a simple model come back
    // for the next one that is not.
    const bool simple = ConfigTable::xIn1(currentDevice.driveIndex) == 2;
    // The sensor settings heading stays: motion sync is under it in either layout. Each
    // information icon goes with its title.
    for (QWidget *widget : { static_cast<QWidget *>(ui->label_11), static_cast<QWidget *>(ui->label),
             static_cast<QWidget *>(ui->ModelChoose), static_cast<QWidget *>(ui->frameLOD),
             static_cast<QWidget *>(ui->Performance), static_cast<QWidget *>(ui->label_2),
             static_cast<QWidget *>(ui->PerformanceOpen), static_cast<QWidget *>(ui->frame),
             static_cast<QWidget *>(ui->frame_4) })
        widget->setVisible(!simple);
    // The sensor's features decide over the simple layout.
    ui->frameLOD->SetEnabled(sensorDescription.supports(SensorTable::LodCal, sensorId));
    ui->frame->setVisible(sensorDescription.supports(SensorTable::Ripple, sensorId));
    ui->frame_4->setVisible(sensorDescription.supports(SensorTable::FixLine, sensorId));
    ui->frame_3->setVisible(true);
}

void Sensor::SlotUpDataSenSorUISensor(FlashDataMap DataMap)
{
    fillFromImage(DataMap, PageFillSource::DeviceRead);
}

void Sensor::SlotUpDataSenSorUIB(FlashDataMap DataMap)
{
    // The same fill as for a device read; only the source passed on to PageFill differs.
    fillFromImage(DataMap, PageFillSource::OtherCopy);
}

// Shows defaults without an image: six stages with the second selected, 2400 DPI, performance off
// and motion sync on. sensorPageLoading is raised and lowered by hand, so a return added in
// between would leave the slots treating later input as part of a load.
void Sensor::SlotFormReset()
{
    sensorPageLoading = true;
    SensorDPI *dpi = ui->frameDpi;
    dpi->DiscardColorDialog();
    endInputUnderWay(this);
    // Only the listed model ids set a maximum; for others the slider keeps the one it had.
    switch (currentModelId) {
    case 4:
    case 6:
    case 7:
    case 9:
        dpi->SetDPIMaximum(30000);
        break;
    case 5:
    case 8:
        dpi->SetDPIMaximum(42000);
        break;
    default:
        break;
    }
    dpi->SetDPIMinimum(50);

    dpi->LoadDefaults();
    dpi->ClearCount();
    for (int i = 0; i < 6; ++i)
        dpi->InsertCountItem(i, QString::number(i + 1));
    dpi->BlockCountSignals(false);
    // The last of six rows has index 5. The 2 and the 1 below both mean the second stage, counted
    // from 1 and from 0.
    dpi->SetStageCount(5);
    dpi->SetCountIndex(5);
    dpi->MoveMarker(2);
    dpi->SetCurrentStage(1);

    ui->frameLOD->SetLOD(0);
    ui->Performance->setEnabled(true);
    ui->Performance->setChecked(true);
    ui->frame_3->SetChecked(true);

    // Comes after SetCurrentStage: when the value changes, the slider's slot writes it, snapped to
    // the ranges, on the checked stage's button, which must be the second one by now.
    dpi->SetDPIValue(2400);
    dpi->SetSpinValue(2400);
    emit PostMsg::Instance()->SigAddSensor(2400);

    const int capability = rateCapability(currentDevice.mode);
    // A wired mouse whose mode has no capability level still gets its mode list reset, while its
    // rate panel is left alone.
    if (capability >= 0 || currentDevice.wired) {
        if (capability >= 0) {
            ui->frameRate->SetRateCapability(capability);
            ui->frameRate->SetRate(SettingCodes::ReportRate1000Hz);
        }
        const bool blocked = ui->ModelChoose->blockSignals(true);
        ui->ModelChoose->setCurrentIndex(0);
        ui->ModelChoose->blockSignals(blocked);
        modeIndex = 0;
    }

    sensorId = ConfigTable::sensor(currentDevice.driveIndex);
    if (sensorId == QLatin1String("3950"))
        ui->frameLOD->AddLOD07();
    else
        ui->frameLOD->RemoveLOD07();
    // The controls of the model opened, not those of the one shown before.
    ShowModelControls();

    const bool timeBlocked = ui->PerformanceOpen->blockSignals(true);
    ui->PerformanceOpen->setCurrentIndex(2);
    ui->PerformanceOpen->blockSignals(timeBlocked);
    // Set by hand because the slot was blocked; a refused choice later returns to this row.
    performanceTimeIndex = 2;
    ui->frameLOD->SetLOD(0);

    ui->Performance->setChecked(false);
    emit PostMsg::Instance()->Sig20KOpen(false);
    ui->PerformanceOpen->setEnabled(false);

    ui->frame_3->SetChecked(true);
    ui->frame_4->SetChecked(false);
    ui->frame->SetChecked(false);

    sensorPageLoading = false;
    emit PostMsg::Instance()->SigtVis(0);
}

// The argument is a rate code, not a row. A code without a rate changes nothing, and a wired mouse
// has only its rate shown. Otherwise a rate of 2000 Hz or more forces row 2, and a slower one
// returns to the mode in the image.
void Sensor::SlotUpDataReportRate(int index)
{
    if (!ShowReportRate(index))
        return;
    if (!SensorModeSelectable() || currentDevice.wired)
        return;
    if (fastRate(index))
        ForceSensorMode();
    else
        ReleaseSensorMode();
}

void Sensor::SlotUpDataDPI(int index)
{
    // The stage is the device's own choice: the editor's stage slots must not send it back.
    const bool inputWasEnabled = uiInputEnabled;
    uiInputEnabled = false;
    // As the fill does: a stage past the count would check a hidden stage, which the
    // next slider change would then write.
    const int stage = FitCurrentStage(index, ui->frameDpi->TakenCount());
    ui->frameDpi->MoveMarker(stage + 1);
    ui->frameDpi->SetCurrentStage(stage);
    ui->frameDpi->SetCurrentIndex(stage);
    // Puts back the value found on entry and not simply true, so input that was already switched
    // off stays off.
    uiInputEnabled = inputWasEnabled;
}

void Sensor::SlotDeviceLeft()
{
    ui->frameDpi->DiscardColorDialog();
}

// 0 releases the mode unless the mouse is wired, 1 forces it only with a fast receiver, and other
// values do nothing.
void Sensor::SlotHideModel(int index)
{
    if (!SensorModeSelectable())
        return;
    if (index == 0 && !currentDevice.wired)
        ReleaseSensorMode();
    else if (index == 1 && fastRateReceiver(currentDevice.mode))
        ForceSensorMode();
}

void Sensor::on_ModelChoose_currentIndexChanged(int index)
{
    if (!uiInputEnabled || sensorPageLoading || index == ForcedModeIndex)
        return;
    if (SetFlashSensorMode(index)) {
        modeIndex = index;
        return;
    }
    // Refused: modeIndex still holds the last row shown or accepted. The signals are blocked so
    // that going back to it does not start another write.
    const bool blocked = ui->ModelChoose->blockSignals(true);
    ui->ModelChoose->setCurrentIndex(modeIndex);
    ui->ModelChoose->blockSignals(blocked);
}

void Sensor::on_PerformanceOpen_currentIndexChanged(int index)
{
    if (!uiInputEnabled || sensorPageLoading)
        return;
    // The order of the tests matters: the range check keeps an index of -1, as from an empty list,
    // away from the code table, and the write is tried only when the mouse is online. What is
    // written is the row's time code, not the row.
    if (index >= 0 && index < PerformanceTimeCount && CheckDeviceOnLine()
        && SetFlashPerformanceTime(PerformanceTimeCodes[index])) {
        performanceTimeIndex = index;
        return;
    }
    // Offline, or refused on the way: the list shows what the device keeps.
    const bool blocked = ui->PerformanceOpen->blockSignals(true);
    ui->PerformanceOpen->setCurrentIndex(performanceTimeIndex);
    ui->PerformanceOpen->blockSignals(blocked);
}

void Sensor::on_Performance_clicked(bool checked)
{
    if (uiInputEnabled) {
        if (SetFlashPerformance(checked ? 1 : 0)) {
            emit PostMsg::Instance()->Sig20KOpen(checked);
        } else {
            // The click has already changed the box, and toggled has already switched the time
            // list. Both are undone here; with signals blocked on_Performance_toggled does not
            // run, so the list is set explicitly.
            const bool blocked = ui->Performance->blockSignals(true);
            ui->Performance->setChecked(!checked);
            ui->Performance->blockSignals(blocked);
            ui->PerformanceOpen->setEnabled(ui->Performance->isChecked());
        }
    }
    emit PostMsg::Instance()->SigtVis(0);
}

void Sensor::on_Performance_toggled(bool checked)
{
    // Runs for clicks and for setChecked alike, so a write here would also send values that a fill
    // shows.
    ui->PerformanceOpen->setEnabled(checked);
}

void Sensor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Change events arrive while the form is being built, before its members are set.
    if (formReady)
        ui->PerformanceOpen->setEnabled(ui->Performance->isChecked());
}

void Sensor::SlotAllLanguage(int index)
{
    ui->frameDpi->SetText(sensorText("DPISetting", index));
    ui->frameRate->SetText(sensorText("ReportRate", index));
    ui->label_5->setText(sensorText("SensorSetting", index));
    ui->label_11->setText(sensorText("SensorMode", index));
    ui->label->setToolTip(sensorText("SensorModeTips", index));
    ui->frameLOD->SetText(sensorText("LOD", index));
    ui->frameLOD->SetTips(sensorText("LODTips", index));
    ui->frame_3->SetText(sensorText("MotionSync", index));
    ui->frame_3->SetTips(sensorText("MotionSyncTips", index));
    ui->Performance->setText(sensorText("Performance", index));
    ui->label_2->setToolTip(sensorText("PerformanceTips", index));
    // Stops at the shorter of the code table and the list. The texts are looked up by the time
    // code in decimal, not by the row number.
    for (int i = 0; i < PerformanceTimeCount && i < ui->PerformanceOpen->count(); ++i)
        ui->PerformanceOpen->setItemText(i,
            languageText(
                LanguageTables::PerformanceOptions, QString::number(PerformanceTimeCodes[i]), index));
    ui->frame->SetText(sensorText("Ripple", index));
    ui->frame->SetTips(sensorText("RippleTips", index));
    ui->frame_4->SetText(sensorText("Angle", index));
    ui->frame_4->SetTips(sensorText("AngleTips", index));
    // Comes last, as the titles the two icons belong to have just received texts of a different
    // length.
    placeInfoIcon(ui->label, ui->label_11);
    placeInfoIcon(ui->label_2, ui->Performance);
}
