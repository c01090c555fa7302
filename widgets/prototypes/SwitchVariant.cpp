/*
 * Holds the common behaviour of a titled on/off switch. A derived class passes its form's button,
 * label and writer to setUpSwitch, then forwards its click slot to switchClicked.
 */
#include "widgets/prototypes/SwitchVariant.h"

#include "core/hub/Globals.h"
#include "widgets/prototypes/VariantSkin.h"

#include <QLabel>
#include <QToolButton>

SwitchVariant::SwitchVariant(QWidget *parent)
    : QFrame(parent)
{
}

// Must run after the form is set up and before any other method, because they use these pointers
// without a null check.
void SwitchVariant::setUpSwitch(QToolButton *button, QLabel *title, Writer writer)
{
    switchButton = button;
    titleLabel = title;
    write = writer;
    pictureDir = VariantSkin::sensorDir();
    titleLabel->setStyleSheet(VariantSkin::labelSheet());
    // The object name limits the sheet to this button; the :checked rule replaces just the picture
    // and keeps the rest.
    const QString id = QLatin1Char('#') + switchButton->objectName();
    switchButton->setStyleSheet(id
        + QStringLiteral("{color: rgb(255, 255, 255);border:0px;background-position:center;"
                         "background-repeat:no-repeat;background-image: url(")
        + pictureDir + QStringLiteral("Close.png);}") + id
        + QStringLiteral(":checked {background-image: url(") + pictureDir + QStringLiteral("Open.png);}"));
}

void SwitchVariant::SetChecked(bool on)
{
    switchButton->setChecked(on);
}

void SwitchVariant::SetText(const QString &text)
{
    titleLabel->setText(text);
}

void SwitchVariant::SetTips(const QString &text)
{
    titleLabel->setToolTip(text);
}

void SwitchVariant::switchClicked(bool checked)
{
    if (!uiInputEnabled)
        return;
    // The switch keeps the user's state even when the device refuses it.
    write(checked ? 1 : 0);
}
