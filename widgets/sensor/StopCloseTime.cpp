/*
 * Ties the items of the sleep list to the codes in TimeCodes by position, so item texts and codes
 * must keep the same order. The device's time comes in through itemOfCode and SetIndex; the user's
 * choice goes out through the activated slot. Both end in sleepIndex, the item a refused write
 * returns to.
 */
#include "widgets/sensor/StopCloseTime.h"
#include "ui_StopCloseTime.h"

#include "core/codecs/SettingCodes.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/settings/PictureFile.h"
#include "widgets/common/ComboBoxSkin.h"

#include <QSignalBlocker>

namespace
{
const auto &SleepCodes = SettingCodes::TimeCodes;
const int ItemCount = SettingCodes::TimeCount;
} // namespace

StopCloseTime::StopCloseTime(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::StopCloseTime)
{
    ui->setupUi(this);
    // The sleep list wears the lighting page's skin.
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Light/");
    ComboBoxSkin::apply(ui->StopClose, picturePath, ComboBoxSkin::Disabled::Unstyled);
    ui->StopClose->setMaxVisibleItems(15);
}

StopCloseTime::~StopCloseTime()
{
    delete ui;
}

int StopCloseTime::itemOfCode(int code)
{
    return SettingCodes::timeIndex(code);
}

void StopCloseTime::SetIndex(int index)
{
    if (index < 0 || index >= ItemCount)
        return;
    const QSignalBlocker blocker(ui->StopClose);
    ui->StopClose->setCurrentIndex(index);
    sleepIndex = index;
}

void StopCloseTime::SetItemText(int index, QString text)
{
    ui->StopClose->setItemText(index, text);
}

// The activated signal comes from the user's choice only, even when the item stays the same;
// setCurrentIndex does not raise it.
void StopCloseTime::on_StopClose_activated(int index)
{
    if (!uiInputEnabled || index < 0 || index >= ItemCount)
        return;
    // The key page's fill holds writes back here too.
    if (keyPageLoading)
        return;
    if (!SetFlashSleepTime(SleepCodes[index])) {
        // Before the first confirmed time there is nothing to go back to.
        if (sleepIndex >= 0) {
            // The list already shows the refused item here, while sleepIndex still holds the one
            // before it.
            const QSignalBlocker blocker(ui->StopClose);
            ui->StopClose->setCurrentIndex(sleepIndex);
        }
        return;
    }
    sleepIndex = index;
}
