/*
 * Runs the advanced settings page: it shows the angle, sleep time and 20K values of a flash image,
 * and stacks the optional panels that the current model has. Nearly all input arrives as PostMsg
 * signals. A fill or form slot first updates the fields and the flags showKfps and showLongRange,
 * then emits SigtVis, which leads to SetPos, where the panels are placed from those flags. The DPI
 * mode boxes only switch between the curve pages and write nothing here.
 */
#include "widgets/sensor/Advanced.h"
#include "ui_Advanced.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "widgets/common/HiddenTabBar.h"
#include "widgets/common/InfoIcon.h"
#include "widgets/common/InputUnderWay.h"
#include "widgets/sensor/AdvancedSkin.h"
#include "widgets/sensor/StopCloseTime.h"

#include <QWheelEvent>

namespace
{
// Where the optional panels stack, from the top.
const int FirstPanelY = 160;
// Each place is 103 pixels below the one before: 160, 263, 366.
const int SecondPanelY = 263;
const int ThirdPanelY = 366;

// These include both models of modelHas20KFps, so a model with the 20K panel has the angle panel
// as well.
bool modelHasAngleTune(int modelId)
{
    return modelId == 4 || modelId == 5 || modelId == 7 || modelId == 8;
}

bool modelHas20KFps(int modelId)
{
    return modelId == 5 || modelId == 8;
}

// Keys into PerformanceOptions. The position in this array is the item index handed to frameClose,
// so reordering it would put texts on the wrong steps.
const char *const SleepTimeItems[] = { "1", "3", "6", "12", "18", "30", "60", "90" };
} // namespace

Advanced::Advanced(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Advanced)
{
    ui->setupUi(this);
    // The four curves are for viewing only.
    for (CurvePlotWidget *plot : { ui->PicA, ui->PicB, ui->PicC, ui->PicD })
        plot->editable = 0;
    ui->FrameAngle->hide();

    modeGroup = new QButtonGroup(this);
    modeGroup->setExclusive(true);
    for (QCheckBox *box : { ui->checkBox_3, ui->checkBox_4, ui->checkBox_5, ui->checkBox_6 })
        modeGroup->addButton(box);
    // The first page and checkBox_3 belong together; setting both keeps the checked box and the
    // shown curve in step from the start.
    ui->AdvancedTab->setCurrentIndex(0);
    ui->ModeTab->setCurrentIndex(0);
    ui->checkBox_3->setChecked(true);

    ui->verticalScrollBar->hide();
    ui->verticalScrollBar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{width:12px;border-radius:6px;background:#3f3f3f;}"
        "QScrollBar::handle:vertical{background:#5B5B5B;border-radius:5px;min-height:20px;}"
        "QScrollBar::handle:vertical:hover{background:#666666;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{background:none;height:0px;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}"));

    ui->FrameLongMode->hide();

    ui->TitleButton_5->setStyleSheet(AdvancedSkin::titleMarkerSheet(QStringLiteral("TitleButton_5")));
    ui->TitleButton->setStyleSheet(AdvancedSkin::titleMarkerSheet(QStringLiteral("TitleButton")));
    const QString paneSheet = QStringLiteral(
        "QTabWidget::pane {    border: 0px solid #AAAAAA;    background-color: transparent;}");
    ui->AdvancedTab->setStyleSheet(paneSheet);
    ui->ModeTab->setStyleSheet(paneSheet);
    for (QLabel *label :
        { ui->label, ui->label_2, ui->label_4, ui->label_8, ui->label_9, ui->label_10, ui->label_11 })
        label->setStyleSheet(AdvancedSkin::labelSheet());
    ui->checkBox_2->setStyleSheet(
        AdvancedSkin::checkBoxSheet(QStringLiteral("CheckBoxChecked.png"), QStringLiteral("CheckBox.png")));
    for (QCheckBox *box : { ui->checkBox_3, ui->checkBox_4, ui->checkBox_5, ui->checkBox_6 })
        box->setStyleSheet(
            AdvancedSkin::checkBoxSheet(QStringLiteral("LODCheck.png"), QStringLiteral("LOD.png")));
    ui->Error->setStyleSheet(AdvancedSkin::tipsSheet());
    ui->Error_4->setStyleSheet(AdvancedSkin::tipsSheet());

    // The check boxes choose the page, so the tabs themselves are not shown.
    hideTabBar(ui->AdvancedTab);
    hideTabBar(ui->ModeTab);

    // A blocking connection holds the emitting thread until the slot returns, so the page is
    // filled before the sender goes on. Such a signal must come from another thread than this
    // page's, or it deadlocks. The connections without a type use the default of PostMsg::Connect.
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    PostMsg::Connect(SIGNAL(SigFormReset()), this, SLOT(SlotFormReset()), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataLightSensor(FlashDataMap)), this,
        SLOT(SlotUpDataSenSorUISensor(FlashDataMap)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataSensorUIB(FlashDataMap)), this, SLOT(SlotUpDataSenSorUIB(FlashDataMap)));
    PostMsg::Connect(SIGNAL(SigForm()), this, SLOT(SlotForm()), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigFormB()), this, SLOT(SlotFormB()));
    PostMsg::Connect(
        SIGNAL(SigLongRangeMode(bool)), this, SLOT(SlotLongRangeMode(bool)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(Sig20KOpen(bool)), this, SLOT(Slot20KOpen(bool)));
    PostMsg::Connect(SIGNAL(SigtVis(int)), this, SLOT(SetPos(int)));

    // Fills the texts once now, since a language signal sent before this page existed did not
    // reach it.
    SlotAllLanguage(languageIndex);
    // The mode boxes and their labels start inactive; a click that checks checkBox_2 activates
    // both.
    SetDpiModeLabelsActive(false);
    for (QCheckBox *box : { ui->checkBox_6, ui->checkBox_3, ui->checkBox_4, ui->checkBox_5 })
        box->setEnabled(false);
}

Advanced::~Advanced()
{
    // The device thread may be blocked in an emit to this page.
    PostMsg::Detach(this);
    delete ui;
}

void Advanced::wheelEvent(QWheelEvent *event)
{
    // An accepted wheel event is not passed on to the parent widget, so turning the wheel over
    // this page does not scroll what lies around it.
    event->accept();
}

// Copies the image into the panels and sets the flags SetPos needs. The callers emit SigtVis
// afterwards, not before, so that the layout sees the new showKfps.
void Advanced::fillFromImage(const FlashDataMap &image, PageFillSource source)
{
    // The sensor page, which fills after this one, marks the refresh the wait notice
    // watches; marking it here would announce the sensor page filled too early.
    const PageFill fill(sensorPageLoading, sensorPageRefreshed, PageFillSource::OtherCopy);
    endInputUnderWay(this);

    // A refused angle write locks the slider until the device's angle arrives again.
    ui->FrameAngle->SetAngleEnabled(true);
    // A device read leaves the enabled state of the whole frame as it is; other sources switch it
    // on.
    if (source != PageFillSource::DeviceRead)
        ui->FrameAngle->setEnabled(true);

    // The stored byte is a signed angle: 254 becomes -2 through int8_t, where a plain int would
    // show 254.
    const int angle = int(int8_t(image.angleTune));
    ui->FrameAngle->SetPreviewAngle(angle);
    // The silent setter is for fills. Slider, preview, text and lastAngleTune must all get the
    // same angle, or the page would compare later changes with an old value.
    ui->FrameAngle->SetAngleSilent(angle);
    ui->FrameAngle->SetAngleText(AngleMove::angleText(angle));
    lastAngleTune = angle;

    // A code without a matching item gives a negative result, and the panel then keeps its
    // previous step.
    const int sleepItem = StopCloseTime::itemOfCode(image.sleepTime);
    if (sleepItem >= 0)
        ui->frameClose->SetIndex(sleepItem);

    // The model decides whether the panel is shown, the image only whether its switch is on; a
    // stored value other than 1 counts as off.
    showKfps = modelHas20KFps(currentModelId);
    ui->FrameFPS->setVisible(showKfps);
    ui->FrameFPS->SetKfpsChecked(image.kfps20 == 1);
}

void Advanced::SlotUpDataSenSorUISensor(FlashDataMap DataMap)
{
    fillFromImage(DataMap, PageFillSource::DeviceRead);
    emit PostMsg::Instance()->SigtVis(0);
}

void Advanced::SlotUpDataSenSorUIB(FlashDataMap DataMap)
{
    fillFromImage(DataMap, PageFillSource::OtherCopy);
    emit PostMsg::Instance()->SigtVis(0);
}

void Advanced::SlotAllLanguage(int index)
{
    const LanguageTable &texts = LanguageTables::AdvancedSettings;
    curveAxisTitleX = languageText(texts, QStringLiteral("dpiModeTipsX"), index);
    curveAxisTitleY = languageText(texts, QStringLiteral("dpiModeTipsY"), index);
    ui->label_2->setText(languageText(texts, QStringLiteral("dpiSensitivityTitle"), index));
    // In rich text a newline counts as a mere space, so the breaks are turned into <br> to
    // survive.
    ui->Error_4->setToolTip(languageText(texts, QStringLiteral("dpiSensitivityTips"), index)
                                .replace(QLatin1String("\n"), QLatin1String("<br>")));
    ui->label_4->setText(languageText(texts, QStringLiteral("dpiModeTitle"), index));

    const OptionTable &modes = LanguageTables::dpiModeOptions;
    // The keys run 1, 2, 3, 0: the option with key 0 belongs to the last label, beside the box
    // that opens page 3.
    ui->label_8->setText(languageText(modes, QStringLiteral("1"), index));
    ui->label_9->setText(languageText(modes, QStringLiteral("2"), index));
    ui->label_10->setText(languageText(modes, QStringLiteral("3"), index));
    ui->label_11->setText(languageText(modes, QStringLiteral("0"), index));

    for (int i = 0; i < int(sizeof SleepTimeItems / sizeof SleepTimeItems[0]); ++i) {
        ui->frameClose->SetItemText(
            i, languageText(LanguageTables::PerformanceOptions, QLatin1String(SleepTimeItems[i]), index));
    }

    ui->label->setText(languageText(texts, QStringLiteral("SleepTime"), index));
    ui->Error->setToolTip(languageText(texts, QStringLiteral("SleepTimeTips"), index));
    placeInfoIcon(ui->Error, ui->label);
    placeInfoIcon(ui->Error_4, ui->label_2);
}

// Sets showLongRange as well as the panel, because SetPos later shows or hides the panel from the
// flag alone.
void Advanced::ShowLongRangeForModel()
{
    // A model without the list, or with item 0 "-1", has no long-range mode; a mouse
    // on the cable has no wireless link to switch.
    showLongRange = ConfigTable::longRangeDefault(currentDevice.driveIndex) != -1 && !currentDevice.wired;
    ui->FrameLongMode->setVisible(showLongRange);
}

// Puts the page back to neutral values: sleep item 2 (key "6"), angle 0 and 20K off. It does not
// emit SigtVis, so the panels keep their positions until the next layout pass.
void Advanced::SlotFormReset()
{
    endInputUnderWay(this);
    ui->frameClose->SetIndex(2);
    ShowLongRangeForModel();
    // Hides the panel but leaves showLongRange as just computed, so the next SetPos brings it back
    // if the model has the mode.
    ui->FrameLongMode->hide();

    showKfps = modelHas20KFps(currentModelId);
    ui->FrameAngle->setVisible(modelHasAngleTune(currentModelId));

    ui->FrameFPS->SetKfpsChecked(false);
    ui->FrameAngle->SetAngleSilent(0);
    lastAngleTune = 0;
    ui->FrameAngle->SetAngleText(AngleMove::angleText(0));
    ui->FrameAngle->SetPreviewAngle(0);
}

void Advanced::SlotForm()
{
    ShowLongRangeForModel();
    emit PostMsg::Instance()->SigtVis(0);
}

void Advanced::SlotFormB()
{
    ShowLongRangeForModel();
    emit PostMsg::Instance()->SigtVis(0);
}

// On a model whose default is -1 the panel and the flag stay untouched, but the layout pass still
// runs.
void Advanced::SlotLongRangeMode(bool Select)
{
    if (ConfigTable::longRangeDefault(currentDevice.driveIndex) != -1) {
        ui->FrameLongMode->show();
        ui->FrameLongMode->SetLongModeChecked(Select);
        showLongRange = true;
    }
    emit PostMsg::Instance()->SigtVis(0);
}

void Advanced::Slot20KOpen(bool /*Open*/)
{
    // The switch shows byte 4 as the mouse stores it: the performance mode does not
    // change that byte, and the sensor page announces it after this page has filled.
}

// Places the visible panels without gaps, in the order 20K, long range, angle; the argument is not
// used. Model 5 with long range gets them at 160, 263 and 366, while model 4 without it has the
// angle panel alone at 160. Both flags must be current before SigtVis is emitted.
void Advanced::SetPos(int /*index*/)
{
    ui->FrameAngle->setVisible(modelHasAngleTune(currentModelId));
    ui->FrameFPS->setVisible(showKfps);
    ui->FrameFPS->move(0, FirstPanelY);
    ui->FrameLongMode->setVisible(showLongRange);
    if (showKfps && showLongRange) {
        ui->FrameLongMode->move(0, SecondPanelY);
        ui->FrameAngle->move(0, ThirdPanelY);
    } else if (showLongRange) {
        ui->FrameLongMode->move(0, FirstPanelY);
        ui->FrameAngle->move(0, SecondPanelY);
    } else if (showKfps) {
        ui->FrameAngle->move(0, SecondPanelY);
    } else {
        ui->FrameAngle->move(0, FirstPanelY);
    }
}

void Advanced::on_verticalScrollBar_valueChanged(int value)
{
    // Bar values 1 and 2 stand for pages 0 and 1; another value leaves the page as it is.
    if (value == 1)
        ui->AdvancedTab->setCurrentIndex(0);
    else if (value == 2)
        ui->AdvancedTab->setCurrentIndex(1);
}

void Advanced::on_checkBox_3_clicked(bool checked)
{
    if (checked)
        ui->ModeTab->setCurrentIndex(0);
}

void Advanced::on_checkBox_4_clicked(bool checked)
{
    if (checked)
        ui->ModeTab->setCurrentIndex(1);
}

void Advanced::on_checkBox_5_clicked(bool checked)
{
    if (checked)
        ui->ModeTab->setCurrentIndex(2);
}

void Advanced::on_checkBox_6_clicked(bool checked)
{
    if (checked)
        ui->ModeTab->setCurrentIndex(3);
}

// Changes only whether the modes can be picked. The checked box and the curve page stay, so the
// earlier choice is still there when they are enabled again.
void Advanced::on_checkBox_2_clicked(bool checked)
{
    for (QCheckBox *box : { ui->checkBox_3, ui->checkBox_4, ui->checkBox_5, ui->checkBox_6 })
        box->setEnabled(checked);
    SetDpiModeLabelsActive(checked);
}

// The labels are greyed by style sheet and not disabled. Switching back asks AdvancedSkin for the
// sheet again, so they return to the skin's label colour.
void Advanced::SetDpiModeLabelsActive(bool active)
{
    const QString sheet
        = active ? AdvancedSkin::labelSheet() : QStringLiteral("QLabel{color: rgb(115,115,115);}");
    for (QLabel *label : { ui->label_8, ui->label_9, ui->label_10, ui->label_11 })
        label->setStyleSheet(sheet);
}
