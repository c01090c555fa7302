/*
 * Runs one on/off switch for a derived panel, which supplies the widgets and the write function.
 * setUpSwitch must come before the other calls, since the pointers they use are null until then.
 * The button itself holds the state; no separate copy is kept.
 */
#include "widgets/sensor/SwitchPanel.h"

#include "core/hub/Globals.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/PictureFile.h"
#include "widgets/common/InfoIcon.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

SwitchPanel::SwitchPanel(QWidget *parent)
    : QFrame(parent)
{
}

void SwitchPanel::setUpSwitch(QToolButton *button, QLabel *title, QLabel *tips, Writer writer)
{
    switchButton = button;
    titleLabel = title;
    tipsLabel = tips;
    write = writer;
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Sensor/");

    const QString labelColour = ConfigTable::colorTriple(ConfigTable::SkinColor::Label);
    titleLabel->setStyleSheet(QStringLiteral("QLabel{color: rgb(") + labelColour + QStringLiteral(";);}"));
    // The object name limits the style to this one button, as in "#StraightLine_2:checked", so the
    // name must already be set by the form.
    const QString id = QLatin1Char('#') + switchButton->objectName();
    switchButton->setStyleSheet(id
        + QStringLiteral("{color: rgb(255, 255, 255);border:0px;background-position:center;"
                         "background-repeat:no-repeat;background-image: url(")
        + picturePath + QStringLiteral("Close.png") + QStringLiteral(");}") + id
        + QStringLiteral(":checked {background-image: url(") + picturePath + QStringLiteral("Open.png")
        + QStringLiteral(");}"));
    tipsLabel->setStyleSheet(QStringLiteral("QLabel{border-image: url(") + picturePath
        + QStringLiteral("Tips.png") + QStringLiteral(");}"));
}

void SwitchPanel::SetChecked(bool on)
{
    // A checked state set by program emits no clicked, so nothing is written.
    switchButton->setChecked(on);
}

void SwitchPanel::SetText(QString text)
{
    titleLabel->setText(text);
    // Follows setText because the icon's place depends on the new title.
    placeInfoIcon(tipsLabel, titleLabel);
}

void SwitchPanel::SetTips(QString text)
{
    tipsLabel->setToolTip(text);
}

void SwitchPanel::switchClicked(bool checked)
{
    if (!uiInputEnabled)
        return;
    if (write(checked ? 1 : 0))
        return;
    const QSignalBlocker blocker(switchButton);
    // The button flipped before the click arrived, so the opposite of checked is the state before
    // it: a refused switch-on goes back to off.
    switchButton->setChecked(!checked);
}
