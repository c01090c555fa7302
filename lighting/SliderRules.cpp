/*
 * Keeps a slider level with its number box, which holds the value to go back to when the device is
 * away or refuses a change.
 */
#include "lighting/SliderRules.h"

#include "devicelink/SettingsWriters.h"

#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

void SliderRules::Dragged(QSlider *slider, QSpinBox *number, int position)
{
    if (!slider->isEnabled())
        return;
    // A move that arrives during the check returns at the test above; offline, the slider stays
    // disabled.
    slider->setEnabled(false);
    if (!CheckDeviceOnLine()) {
        slider->setValue(number->value());
        return;
    }
    slider->setEnabled(true);
    number->setValue(position);
}

bool SliderRules::PutBackIfDisabled(QSlider *slider, QSpinBox *number)
{
    if (slider->isEnabled())
        return false;
    slider->setValue(number->value());
    return true;
}

void SliderRules::Refused(QSlider *slider, QSpinBox *number)
{
    const QSignalBlocker block(slider);
    slider->setEnabled(false);
    slider->setValue(number->value());
}
