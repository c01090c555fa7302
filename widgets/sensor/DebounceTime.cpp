#include "widgets/sensor/DebounceTime.h"
#include "ui_DebounceTime.h"

#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/PictureFile.h"
#include "widgets/common/ComboBoxSkin.h"
#include "widgets/common/DialogPlacement.h"
#include "widgets/dialogs/LessThree.h"
#include "widgets/platform/DialogSeam.h"

namespace
{
const int ItemCount = 16;
// Times up to this one risk double clicks; choosing one brings the warning.
const int LongestWarnedMs = 7;
} // namespace

DebounceTime::DebounceTime(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::DebounceTime)
{
    ui->setupUi(this);
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Buttoninterface/");
    ComboBoxSkin::apply(ui->Debunce, picturePath, ComboBoxSkin::Disabled::Unstyled);
    ui->Debunce->setMaxVisibleItems(5);
}

DebounceTime::~DebounceTime()
{
    delete ui;
}

void DebounceTime::SetDebounce(int ms)
{
    // A time still open in the list was meant for the image shown before.
    ui->Debunce->hidePopup();
    // A byte outside the list would select nothing, and the slot would then write -1.
    if (ms < 0 || ms >= ItemCount)
        return;
    debounceIndex = ms;
    // Not blocked: while the key page fills, a changed choice is written back to the
    // device like a user's (the warning alone is held back).
    ui->Debunce->setCurrentIndex(ms);
    emit PostMsg::Instance()->SigDebunce(ui->Debunce->currentText());
}

void DebounceTime::SetItemText(int index, QString unit)
{
    ui->Debunce->setItemText(index, QString::number(index) + unit);
}

void DebounceTime::on_Debunce_currentIndexChanged(int index)
{
    if (!uiInputEnabled || index < 0 || index >= ItemCount)
        return;
    if (!SetFlashDebounce(index)) {
        // Before the first confirmed time there is nothing to go back to.
        if (debounceIndex >= 0) {
            const QSignalBlocker blocker(ui->Debunce);
            ui->Debunce->setCurrentIndex(debounceIndex);
        }
        return;
    }
    debounceIndex = index;
    emit PostMsg::Instance()->SigDebunce(ui->Debunce->currentText());
    if (index <= LongestWarnedMs && !keyPageLoading) {
        LessThree warning(nullptr);
        warning.closeWhenTheDeviceIsLetGo();
        placeDialogOver(&warning, this, -409, -202);
        runModal(&warning);
    }
}
