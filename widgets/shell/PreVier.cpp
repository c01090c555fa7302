/*
 * Builds a summary page whose labels are filled by slots connected through PostMsg. The
 * constructor creates the widgets, styles them, makes the connections and then sets the captions
 * once by calling the language slot directly. After that, each signal writes its value straight
 * into a label, a mark or the picture, so the labels themselves hold the displayed state. When a
 * device is opened, the setting values are blanked and wait for new signals to fill them.
 */
#include "widgets/shell/PreVier.h"
#include "ui_PreVier.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/PictureFile.h"
#include "widgets/common/UnknownValue.h"

PreVier::PreVier(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PreVier)
{
    // Must come first: it creates the child widgets that every later line reaches through ui.
    ui->setupUi(this);
    // Both update marks start hidden and show only once SlotAddUpdate receives true for their
    // type.
    ui->MouseUp->hide();
    ui->DongleUp->hide();
    // Ends in a slash because file names are appended directly. It has to be set before markSheet
    // is built below and before SlotMouseIndex uses it.
    pictureDir = PictureFile::skinFolder() + QStringLiteral("/Buttoninterface/");

    const QString labelSheet
        = QStringLiteral("QLabel{color: %1;}").arg(ConfigTable::colorRgb(ConfigTable::SkinColor::Label));
    for (QLabel *label : { ui->DpiName, ui->ReportName, ui->LodName, ui->MotionName, ui->ConfigName,
             ui->MouseVer, ui->DongleVer, ui->DpiValue, ui->ReportValue, ui->LodValue, ui->DebunceValue,
             ui->ConfigValue, ui->MouseValue, ui->DongleValue, ui->MouseUp, ui->DongleUp })
        label->setStyleSheet(labelSheet);
    const QString markSheet
        = QStringLiteral("QLabel{border:0px;background-position:center;background-repeat:no-repeat;"
                         "background-image: url(%1IsData.png);}")
              .arg(pictureDir);
    // The #PreViewFrame selector keeps this rule on the frame itself, so the widgets inside it
    // don't pick it up.
    ui->PreViewFrame->setStyleSheet(QStringLiteral("#PreViewFrame{border:0px;}"));
    ui->MouseUp->setStyleSheet(markSheet);
    ui->DongleUp->setStyleSheet(markSheet);

    // The motion, version and battery-visibility values reach this page only through the
    // signals below; the hub has no separate signals for them.
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    PostMsg::Connect(SIGNAL(SigMouseIndex(int)), this, SLOT(SlotMouseIndex(int)));
    PostMsg::Connect(SIGNAL(SigAddSensor(int)), this, SLOT(SlotAddSensor(int)));
    PostMsg::Connect(SIGNAL(SigAddReport(int)), this, SLOT(SlotAddReport(int)));
    PostMsg::Connect(SIGNAL(SigAddLOD(QString)), this, SLOT(SlotAddLOD(QString)));
    PostMsg::Connect(SIGNAL(SigDebunce(QString)), this, SLOT(SlotDebnunce(QString)));
    PostMsg::Connect(SIGNAL(SigAddConfig(QString)), this, SLOT(SlotAddConfig(QString)));
    PostMsg::Connect(SIGNAL(SigAddVer(int, QString)), this, SLOT(SlotAddVer(int, QString)));
    PostMsg::Connect(SIGNAL(SigAddUpdate(int, bool)), this, SLOT(SlotAddUpdate(int, bool)));
    // The slot takes no arguments, which Qt permits: it drops the signal's DeviceAllInfo. These
    // connections match signatures as text, so a renamed slot still compiles and fails only at run
    // time.
    PostMsg::Connect(SIGNAL(SigSelectMouseInfo(DeviceAllInfo)), this, SLOT(SlotDeviceOpened()));

    // Connecting doesn't fill the captions, so they are set here for the current language.
    SlotAllLanguage(languageIndex);
}

PreVier::~PreVier()
{
    // Frees only the struct of pointers; the widgets are children of this page and go with it.
    delete ui;
}

void PreVier::SlotAllLanguage(int index)
{
    ui->ReportName->setText(languageText(LanguageTables::sensor, QStringLiteral("ReportRate"), index));
    ui->MotionName->setText(languageText(LanguageTables::key, QStringLiteral("DebounceTime"), index));
    ui->ConfigName->setText(languageText(LanguageTables::key, QStringLiteral("configName"), index));
    ui->MouseVer->setText(languageText(LanguageTables::Settings, QStringLiteral("MouseVersion"), index));
    ui->DongleVer->setText(languageText(LanguageTables::Settings, QStringLiteral("DongleVersion"), index));
}

void PreVier::SlotAddSensor(int Value)
{
    ui->DpiValue->setText(QString::number(Value));
}

void PreVier::SlotAddReport(int Value)
{
    ui->ReportValue->setText(QString::number(Value) + QStringLiteral("Hz"));
}

void PreVier::SlotAddLOD(QString Value)
{
    ui->LodValue->setText(Value);
}

void PreVier::SlotAddConfig(QString Value)
{
    ui->ConfigValue->setText(Value);
}

void PreVier::SlotAddMotion(int /*Value*/)
{
}

void PreVier::SlotAddMouseVer(QString Value)
{
    ui->MouseValue->setText(Value);
}

void PreVier::SlotAddDongleVer(QString Value)
{
    ui->DongleValue->setText(Value);
}

void PreVier::SlotAddBatteryVis(bool /*In*/)
{
}

void PreVier::SlotDebnunce(QString Vlue)
{
    ui->DebunceValue->setText(Vlue);
}

void PreVier::SlotAddVer(int type, QString Ver)
{
    // Type 0 is the mouse and 1 the dongle; any other type changes nothing.
    if (type == 0)
        ui->MouseValue->setText(valueOrUnknown(Ver));
    else if (type == 1)
        ui->DongleValue->setText(Ver);
}

void PreVier::SlotAddUpdate(int type, bool Ver)
{
    if (type == 0)
        ui->MouseUp->setVisible(Ver);
    else if (type == 1)
        ui->DongleUp->setVisible(Ver);
}

void PreVier::SlotMouseIndex(int index)
{
    // The index selects the picture by name: 2 loads mouse2.png from pictureDir.
    ui->widget->setStyleSheet(
        QStringLiteral("#widget{border:0px;background-position:center;"
                       "background-repeat:no-repeat;background-image: url(%1mouse%2.png);}")
            .arg(pictureDir)
            .arg(index));
}

// Clears only the five setting values; version texts, update marks and the picture stay until
// their own signals change them.
void PreVier::SlotDeviceOpened()
{
    // The pages announce the opened device's values as they fill; one they have no text
    // for (a byte no list holds) must not leave the value of the device opened before.
    for (QLabel *value : { ui->DpiValue, ui->ReportValue, ui->LodValue, ui->DebunceValue, ui->ConfigValue })
        value->clear();
}
