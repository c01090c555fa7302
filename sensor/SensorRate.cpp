#include "sensor/SensorRate.h"
#include "ui_SensorRate.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "devicelink/SettingsWriters.h"
#include "settings/ConfigIni.h"
#include "shell/PictureFile.h"

#include <QButtonGroup>
#include <QSignalBlocker>
#include <array>
#include <vector>

namespace
{
struct Rate {
    int hz;
    int code;
};
// The codes as the device keeps them: one bit each, falling as the rate rises up to
// 1000 Hz, then rising for the fast rates.
const Rate Rates[] = {
    { 125, 0x08 },
    { 250, 0x04 },
    { 500, 0x02 },
    { 1000, 0x01 },
    { 2000, 0x10 },
    { 4000, 0x20 },
    { 8000, 0x40 },
};
const int RateCount = int(sizeof Rates / sizeof Rates[0]);
// From this index on the sensor page forces its sensor mode.
const int FirstFastRate = 4;
} // namespace

SensorRate::SensorRate(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::SensorRate)
{
    ui->setupUi(this);
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Sensor/");

    buttonGroup = new QButtonGroup(this);
    buttonGroup->setExclusive(true);
    for (int i = 0; i < RateCount; ++i)
        buttonGroup->addButton(button(i));

    const QString labelColour = ConfigTable::colorTriple(ConfigTable::SkinColor::Label);
    const QString buttonColour = ConfigTable::colorTriple(ConfigTable::SkinColor::Button);
    ui->label->setStyleSheet(QStringLiteral("QLabel{color: rgb(") + labelColour + QStringLiteral(";);}"));
    const QString buttonSheet
        = QStringLiteral(
              "QToolButton{border:0px;background-position:center;background-repeat:no-repeat;color: rgb(")
        + buttonColour + QStringLiteral(";);padding-left:0px;background-image: url(") + picturePath
        + QStringLiteral("ReportRate.png")
        + QStringLiteral(");}QToolButton:checked{padding-left:0px;background-image: url(") + picturePath
        + QStringLiteral("ReportRateClick.png") + QStringLiteral("); }");
    for (int i = 0; i < RateCount; ++i)
        button(i)->setStyleSheet(buttonSheet);
}

SensorRate::~SensorRate()
{
    delete ui;
}

QToolButton *SensorRate::button(int index) const
{
    const std::array<QToolButton *, RateCount> buttons { ui->Button125HZ, ui->Button250HZ, ui->Button500HZ,
        ui->Button1000HZ, ui->Button2000HZ, ui->Button4000HZ, ui->Button8000HZ };
    return buttons[std::size_t(index)];
}

void SensorRate::SetRate(int index)
{
    // An index without a button would leave the checked button and the confirmed rate
    // disagreeing.
    if (index < 0 || index >= RateCount)
        return;
    rateIndex = index;
    // Checking by program emits no clicked: nothing is written.
    button(index)->setChecked(true);
    emit PostMsg::Instance()->SigAddReport(Rates[index].hz);
}

void SensorRate::SetRateCapability(int level)
{
    bool show2000, show4000, show8000;
    switch (level) {
    case 0:
        show2000 = show4000 = show8000 = false;
        break;
    case 1:
        show2000 = show4000 = true;
        show8000 = false;
        break;
    case 2:
        show2000 = true;
        show4000 = show8000 = false;
        break;
    case 3:
        show2000 = show4000 = show8000 = true;
        break;
    default:
        return;
    }
    // Fixed positions: a hidden button leaves its place empty and keeps its check.
    ui->Button2000HZ->setVisible(show2000);
    ui->Button4000HZ->setVisible(show4000);
    ui->Button8000HZ->setVisible(show8000);
}

void SensorRate::SetText(QString text)
{
    ui->label->setText(text);
}

void SensorRate::rateClicked(int index, bool checked)
{
    if (!checked || !uiInputEnabled)
        return;
    if (SetFlashReportRate(Rates[index].code)) {
        emit PostMsg::Instance()->SigAddReport(Rates[index].hz);
        rateIndex = index;
        emit PostMsg::Instance()->SigHideModel(index >= FirstFastRate ? 1 : 0);
        return;
    }
    // Refused: the confirmed rate comes back (and is announced again), silently for
    // the buttons. Before any rate is confirmed the clicked button only goes out.
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(RateCount);
    for (int i = 0; i < RateCount; ++i)
        blockers.emplace_back(button(i));
    if (rateIndex >= 0) {
        SetRate(rateIndex);
    } else {
        buttonGroup->setExclusive(false);
        button(index)->setChecked(false);
        buttonGroup->setExclusive(true);
    }
}

void SensorRate::on_Button125HZ_clicked(bool checked)
{
    rateClicked(0, checked);
}
void SensorRate::on_Button250HZ_clicked(bool checked)
{
    rateClicked(1, checked);
}
void SensorRate::on_Button500HZ_clicked(bool checked)
{
    rateClicked(2, checked);
}
void SensorRate::on_Button1000HZ_clicked(bool checked)
{
    rateClicked(3, checked);
}
void SensorRate::on_Button2000HZ_clicked(bool checked)
{
    rateClicked(4, checked);
}
void SensorRate::on_Button4000HZ_clicked(bool checked)
{
    rateClicked(5, checked);
}
void SensorRate::on_Button8000HZ_clicked(bool checked)
{
    rateClicked(6, checked);
}
