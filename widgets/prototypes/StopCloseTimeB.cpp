/*
 * Ties a slider to a table of sleep steps, which gives the number, the unit and the device code of
 * each position. User moves run through the slider's slots, where valueChanged also writes;
 * SetIndex blocks the slider's signals, so filling the panel writes nothing.
 */
#include "widgets/prototypes/StopCloseTimeB.h"
#include "ui_StopCloseTimeB.h"

#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "widgets/prototypes/VariantSkin.h"

#include <QSignalBlocker>

namespace
{
struct SleepStep {
    int shown;
    bool seconds;
    int code;
};
// The code counts tens of seconds: 25 minutes are 1500 seconds, so 150. Positions start at 1 and
// the table at 0, so position 8 reads Steps[7].
const SleepStep Steps[StopCloseTimeB::StepCount] = {
    { 10, true, 1 },
    { 30, true, 3 },
    { 1, false, 6 },
    { 5, false, 30 },
    { 10, false, 60 },
    { 15, false, 90 },
    { 20, false, 120 },
    { 25, false, 150 },
    { 30, false, 180 },
    { 35, false, 210 },
    { 40, false, 240 },
};

bool inTable(int position)
{
    return position >= 1 && position <= StopCloseTimeB::StepCount;
}
} // namespace

StopCloseTimeB::StopCloseTimeB(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::StopCloseTimeB)
{
    ui->setupUi(this);
    pictureDir = VariantSkin::sensorDir();
    ui->spinBoxA->setStyleSheet(VariantSkin::numberBoxSheet());
    ui->StopClose->setStyleSheet(VariantSkin::thinSliderSheet(pictureDir));
}

StopCloseTimeB::~StopCloseTimeB()
{
    delete ui;
}

int StopCloseTimeB::ShownValue(int position)
{
    return inTable(position) ? Steps[position - 1].shown : 0;
}

int StopCloseTimeB::CodeOfPosition(int position)
{
    return inTable(position) ? Steps[position - 1].code : 0;
}

void StopCloseTimeB::showPosition(int position)
{
    if (!inTable(position))
        return;
    const SleepStep &step = Steps[position - 1];
    ui->spinBoxA->setValue(step.shown);
    ui->spinBoxA->setSuffix(step.seconds ? secondsSuffix : minutesSuffix);
}

void StopCloseTimeB::SetIndex(int index)
{
    if (!inTable(index + 1))
        return;
    // With the signals blocked, on_StopClose_valueChanged does not run, so the number must be
    // refreshed by hand below.
    const QSignalBlocker blocker(ui->StopClose);
    ui->StopClose->setValue(index + 1);
    showPosition(index + 1);
}

void StopCloseTimeB::SetItemText(int index, const QString &text)
{
    // Cutting the number leaves the unit with its spacing: "10 s" becomes " s". A copy is edited
    // because remove() works in place.
    if (index == 0)
        secondsSuffix = QString(text).remove(QStringLiteral("10"));
    else if (index == 5)
        minutesSuffix = QString(text).remove(QStringLiteral("15"));
    else
        return;
    // Shows the new unit at once, without waiting for the slider to move.
    showPosition(ui->StopClose->value());
}

void StopCloseTimeB::on_StopClose_sliderMoved(int position)
{
    showPosition(position);
}

void StopCloseTimeB::on_StopClose_valueChanged(int value)
{
    showPosition(value);
    if (uiInputEnabled && !lightPageLoading && inTable(value))
        SetFlashSleepTime(CodeOfPosition(value));
}
