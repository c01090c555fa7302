/*
 * Lets the user choose what each of three receiver LEDs shows, one combo box per LED. The three
 * box slots lead into EntryChosen, which updates one byte of the shared dongleIndicatorLed, sends
 * the whole LED array and undoes the choice if the receiver refuses. The page's setters block
 * signals and so only move the boxes. Texts come from the language tables and are set again at
 * each language change.
 */
#include "widgets/lighting/ThreeLed.h"
#include "ui_ThreeLed.h"

#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/PictureFile.h"
#include "hidusb/HIDUsb.h"
#include "widgets/lighting/PanelSkin.h"

#include <QSignalBlocker>

namespace
{
// Box entry i shows the receiverList text of this value.
const char *const entryValues[4] = { "0", "3", "2", "1" };
} // namespace

ThreeLed::ThreeLed(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::ThreeLed)
{
    ui->setupUi(this);
    ui->label_36->hide();
    // ApplySkin builds its picture paths from this folder, so it must be set first.
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Light/");
    ApplySkin();
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
}

ThreeLed::~ThreeLed()
{
    delete ui;
}

void ThreeLed::ApplySkin()
{
    const QString &folder = picturePath;
    ui->TitleButton_6->setStyleSheet(QStringLiteral("#TitleButton_6{border-image:%1;}")
                                         .arg(PanelSkin::url(folder, QStringLiteral("Title.png"))));
    for (QComboBox *box : { ui->LightMod_3, ui->LightMod_4, ui->LightMod_5 })
        PanelSkin::styleModeBox(box, folder);
    // Captures the folder by reference, which is fine for a helper used only inside this call.
    auto background = [&](QLabel *label, const char *picture) {
        label->setStyleSheet(QStringLiteral("QLabel{background-image:%1;}")
                                 .arg(PanelSkin::url(folder, QLatin1String(picture))));
    };
    background(ui->label_5, "Mode1.png");
    background(ui->label_30, "Mode2.png");
    background(ui->label_32, "Mode2.png");
    background(ui->label_34, "Mode3.png");
    const QString caption = PanelSkin::captionSheet();
    for (QLabel *label : { ui->label_17, ui->label_25, ui->label_26, ui->label_27, ui->label_28, ui->label_29,
             ui->label_31, ui->label_33 })
        label->setStyleSheet(caption);
}

void ThreeLed::SlotAllLanguage(int index)
{
    using namespace LanguageTables;
    // The status texts are looked up by colour strings, which must match the keys of the language
    // table exactly.
    ui->label_35->setText(languageText(StatusDescriptionList, QStringLiteral("#42e81b"), index));
    ui->label_37->setText(languageText(StatusDescriptionList, QStringLiteral("#f5b020"), index));
    ui->label_38->setText(languageText(StatusDescriptionList, QStringLiteral("#f52c17"), index));
    for (QComboBox *box : { ui->LightMod_3, ui->LightMod_4, ui->LightMod_5 }) {
        // Entry 1 shows the text of "3" and entry 3 that of "1". The keys serve the display only:
        // EntryChosen stores the entry's index. The second bound keeps a box with fewer than four
        // entries within its range.
        for (int i = 0; i < 4 && i < box->count(); ++i)
            box->setItemText(i, languageText(receiverList, QLatin1String(entryValues[i]), index));
    }
    ui->label_17->setText(languageText(light, QStringLiteral("receiver"), index));
    ui->label_28->setText(languageText(light, QStringLiteral("PreviewLightsTips"), index));
    // These captions follow the order of box entries 1 to 3, hence the keys run downwards.
    ui->label_29->setText(languageText(receiverList, QStringLiteral("3"), index));
    ui->label_31->setText(languageText(receiverList, QStringLiteral("2"), index));
    ui->label_33->setText(languageText(receiverList, QStringLiteral("1"), index));
    ui->label_49->setText(languageText(light, QStringLiteral("default"), index));
}

// Leaves dongleIndicatorLed and lastLed1Mode alone. Both have to agree with the entry shown, since
// a refused choice returns to lastLed1Mode.
void ThreeLed::SetLed1Mode(int entry)
{
    const QSignalBlocker block(ui->LightMod_3);
    ui->LightMod_3->setCurrentIndex(entry);
}

void ThreeLed::SetLed2Mode(int entry)
{
    const QSignalBlocker block(ui->LightMod_4);
    ui->LightMod_4->setCurrentIndex(entry);
}

void ThreeLed::SetLed3Mode(int entry)
{
    const QSignalBlocker block(ui->LightMod_5);
    ui->LightMod_5->setCurrentIndex(entry);
}

// led, box and lastConfirmed must belong to the same LED; lastConfirmed is a reference, so an
// accepted choice updates the caller's variable.
void ThreeLed::EntryChosen(int led, QComboBox *box, int &lastConfirmed, int index)
{
    if (!uiInputEnabled || lightPageLoading)
        return;
    // Changed in place before the send, because the call takes the whole array and the bytes of
    // the other two LEDs go along unchanged.
    dongleIndicatorLed.led[led] = uint8_t(index);
    const bool ok = UsbFinderC_SetDongleIndicatorLed(devicePath.constData(), dongleIndicatorLed.led);
    // The receiver may take the record while the mouse is away: the notice still tells so.
    CheckDeviceOnLine();
    if (!ok) {
        // Example: LED 1 holds 3, the user picks 1 and the receiver refuses. Byte and box both
        // return to 3, and the blocker keeps that step from sending again.
        const QSignalBlocker block(box);
        dongleIndicatorLed.led[led] = uint8_t(lastConfirmed);
        box->setCurrentIndex(lastConfirmed);
        return;
    }
    // Reached only after the receiver took the record, so a refused choice never gets this far.
    SendFlashData();
    lastConfirmed = index;
}

void ThreeLed::on_LightMod_3_currentIndexChanged(int index)
{
    // LEDs count from 0 in the array: this box drives led[0], the next two led[1] and led[2].
    EntryChosen(0, ui->LightMod_3, lastLed1Mode, index);
}

void ThreeLed::on_LightMod_4_currentIndexChanged(int index)
{
    EntryChosen(1, ui->LightMod_4, lastLed2Mode, index);
}

void ThreeLed::on_LightMod_5_currentIndexChanged(int index)
{
    EntryChosen(2, ui->LightMod_5, lastLed3Mode, index);
}
