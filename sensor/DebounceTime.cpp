#include "sensor/DebounceTime.h"
#include "ui_DebounceTime.h"

#include "app/DialogPlacement.h"
#include "app/Globals.h"
#include "app/PostMsg.h"
#include "devicelink/SettingsWriters.h"
#include "dialogs/LessThree.h"
#include "platform/DialogSeam.h"
#include "shell/ComboBoxSkin.h"
#include "shell/PictureFile.h"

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
        placeDialogOver(&warning, this, -409, -202);
        runModal(&warning);
    }
}
