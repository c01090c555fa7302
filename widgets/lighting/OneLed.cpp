#include "widgets/lighting/OneLed.h"
#include "ui_OneLed.h"

#include "core/devicelink/ReceiverRecord.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/PictureFile.h"
#include "hidusb/HIDUsb.h"
#include "widgets/lighting/PanelSkin.h"

#include <QButtonGroup>
#include <QSignalBlocker>

OneLed::OneLed(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::OneLed)
{
    ui->setupUi(this);
    group = new QButtonGroup(this);
    group->setExclusive(true);
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Light/");
    ApplySkin();
    for (QCheckBox *b : { ui->ReUntil, ui->ReUntil_2, ui->ReUntil_3 })
        group->addButton(b);
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
}

OneLed::~OneLed()
{
    delete ui;
}

void OneLed::ApplySkin()
{
    const QString &folder = picturePath;
    const QString colour = ConfigTable::colorRgb(ConfigTable::SkinColor::Label);
    ui->TitleButton_7->setStyleSheet(QStringLiteral("#TitleButton_7{border-image:%1;}")
                                         .arg(PanelSkin::url(folder, QStringLiteral("Title.png"))));
    const QString check = QStringLiteral("QCheckBox{color:%1;}QCheckBox::indicator:checked{image:%2;}"
                                         "QCheckBox::indicator:unchecked{image:%3;}")
                              .arg(colour, PanelSkin::url(folder, QStringLiteral("CheckBoxCheck.png")),
                                  PanelSkin::url(folder, QStringLiteral("CheckBox2.png")));
    for (QCheckBox *b : { ui->ReUntil, ui->ReUntil_2, ui->ReUntil_3 })
        b->setStyleSheet(check);
    for (QTextEdit *edit : { ui->textEdit_2, ui->textEdit_3, ui->textEdit_4 })
        edit->setStyleSheet(QStringLiteral("#%1{border:transparent;background-color:transparent;color:%2;}")
                                .arg(edit->objectName(), colour));
    ui->label_16->setStyleSheet(PanelSkin::captionSheet());
}

void OneLed::SlotAllLanguage(int index)
{
    using namespace LanguageTables;
    ui->label_16->setText(languageText(light, QStringLiteral("receiver"), index));
    // A language file with fewer than three items leaves the rest empty.
    const QList<QPair<QString, QString>> items = index >= 0 && index < receiverStatusList.size()
        ? receiverStatusList.at(index)
        : QList<QPair<QString, QString>>();
    QTextEdit *const edits[3] = { ui->textEdit_2, ui->textEdit_3, ui->textEdit_4 };
    for (int i = 0; i < 3; ++i)
        edits[i]->setPlainText(i < items.size() ? items[i].first + items[i].second : QString());
}

QCheckBox *OneLed::box(int index) const
{
    QCheckBox *const boxes[3] = { ui->ReUntil, ui->ReUntil_2, ui->ReUntil_3 };
    return index >= 0 && index < 3 ? boxes[index] : nullptr;
}

void OneLed::ShowConfirmed()
{
    const QSignalBlocker b1(ui->ReUntil);
    const QSignalBlocker b2(ui->ReUntil_2);
    const QSignalBlocker b3(ui->ReUntil_3);
    if (QCheckBox *b = box(confirmed)) {
        b->setChecked(true);
        return;
    }
    // Nothing confirmed yet: no box stays checked, which the exclusive group alone
    // would not allow.
    group->setExclusive(false);
    for (QCheckBox *b : { ui->ReUntil, ui->ReUntil_2, ui->ReUntil_3 })
        b->setChecked(false);
    group->setExclusive(true);
}

void OneLed::SetOptionSilent(int index)
{
    if (!box(index))
        return;
    confirmed = index;
    ShowConfirmed();
}

// Only the box being checked acts; the one the group unchecks in turn does nothing.
void OneLed::OptionToggled(int index, bool checked)
{
    if (!uiInputEnabled || !checked)
        return;
    if (!UsbFinderC_GetDeviceOnLine(devicePath.constData())) {
        emit PostMsg::Instance()->SigMouseOffLineo(0);
        ShowConfirmed();
        return;
    }
    // The device thread refills the record after each full read: the change and its send
    // happen under the record's lock, so the receiver gets the option chosen here. Until
    // this device's full read the record may hold what another receiver reported, so the
    // bytes sent besides the option are read from this receiver first.
    const bool taken = ReceiverRecord::exchange([&](DongleRGB &record) {
        return ReceiverRecord::writeOption(devicePath, uint8_t(index + 1), record)
            == ReceiverRecord::OptionWrite::Taken;
    });
    if (!taken) {
        emit PostMsg::Instance()->SigMouseOffLineo(0);
        ShowConfirmed();
        return;
    }
    confirmed = index;
}

void OneLed::on_ReUntil_toggled(bool checked)
{
    OptionToggled(0, checked);
}

void OneLed::on_ReUntil_2_toggled(bool checked)
{
    OptionToggled(1, checked);
}

void OneLed::on_ReUntil_3_toggled(bool checked)
{
    OptionToggled(2, checked);
}
