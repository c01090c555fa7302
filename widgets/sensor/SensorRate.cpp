/*
 * Keeps seven rate buttons and the mouse's report rate in step. One index, 0 to 6, picks the
 * button, the row of ReportRates and the confirmed rate, so the three orders must agree. A click
 * runs from its slot to rateClicked, which writes first and announces only what was accepted.
 * SetRate is the way in for a rate that is already in force, and rateClicked also uses it to go
 * back after a refused write.
 */
#include "widgets/sensor/SensorRate.h"
#include "ui_SensorRate.h"

#include "core/codecs/SettingCodes.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/PictureFile.h"

#include <QButtonGroup>
#include <QSignalBlocker>
#include <array>
#include <vector>

using SettingCodes::FirstFastRate;
using SettingCodes::ReportRateCount;
using SettingCodes::ReportRates;

SensorRate::SensorRate(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::SensorRate)
{
    // Fills the ui pointers that button() reads, so it comes before both loops below. It also
    // connects the on_..._clicked slots by object name: a button renamed in the form loses its
    // slot without a compile error.
    ui->setupUi(this);
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Sensor/");

    buttonGroup = new QButtonGroup(this);
    // Checking one button unchecks the others, which is why SetRate only has to check the new one.
    buttonGroup->setExclusive(true);
    for (int i = 0; i < ReportRateCount; ++i)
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
    for (int i = 0; i < ReportRateCount; ++i)
        button(i)->setStyleSheet(buttonSheet);
}

SensorRate::~SensorRate()
{
    delete ui;
}

// Does no range check: callers must pass 0 to ReportRateCount - 1. The order is that of
// ReportRates, so index 4 is the 2000 Hz button.
QToolButton *SensorRate::button(int index) const
{
    const std::array<QToolButton *, ReportRateCount> buttons { ui->Button125HZ, ui->Button250HZ,
        ui->Button500HZ, ui->Button1000HZ, ui->Button2000HZ, ui->Button4000HZ, ui->Button8000HZ };
    return buttons[std::size_t(index)];
}

void SensorRate::SetRate(int index)
{
    // An index without a button would leave the checked button and the confirmed rate
    // disagreeing.
    if (index < 0 || index >= ReportRateCount)
        return;
    rateIndex = index;
    // Checking by program emits no clicked: nothing is written.
    button(index)->setChecked(true);
    emit PostMsg::Instance()->SigAddReport(ReportRates[index].hz);
}

void SensorRate::SetRateCapability(int level)
{
    if (level < 0 || level >= SettingCodes::CapabilityLevels)
        return;
    // Fixed positions: a hidden button leaves its place empty and keeps its check.
    const bool *shown = SettingCodes::FastRatesOffered[level];
    ui->Button2000HZ->setVisible(shown[0]);
    ui->Button4000HZ->setVisible(shown[1]);
    ui->Button8000HZ->setVisible(shown[2]);
}

void SensorRate::SetText(QString text)
{
    ui->label->setText(text);
}

void SensorRate::rateClicked(int index, bool checked)
{
    if (!checked || !uiInputEnabled)
        return;
    // The code goes to the device, the hz value to the home page. rateIndex moves only after an
    // accepted write, so a refusal still finds the earlier rate in it.
    if (SetFlashReportRate(ReportRates[index].code)) {
        emit PostMsg::Instance()->SigAddReport(ReportRates[index].hz);
        rateIndex = index;
        emit PostMsg::Instance()->SigHideModel(index >= FirstFastRate ? 1 : 0);
        return;
    }
    // Refused: the confirmed rate comes back (and is announced again), silently for
    // the buttons. Before any rate is confirmed the clicked button only goes out.
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(ReportRateCount);
    // All the buttons are blocked, not just the clicked one, because checking the old button also
    // unchecks the new one and both would signal.
    for (int i = 0; i < ReportRateCount; ++i)
        blockers.emplace_back(button(i));
    if (rateIndex >= 0) {
        // With 1000 Hz confirmed (index 3) and a refused click on 4000 Hz (index 5), button 3 is
        // checked again, the group unchecks button 5, and 1000 is announced.
        SetRate(rateIndex);
    } else {
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // for this one call.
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
