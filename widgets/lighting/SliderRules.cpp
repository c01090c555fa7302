#include "widgets/lighting/SliderRules.h"

#include "core/devicelink/SettingsWriters.h"
#include "widgets/common/SliderLock.h"

#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

void SliderRules::Dragged(QSlider *slider, QSpinBox *number, int position)
{
    if (!slider->isEnabled())
        return;
    // Disabling a slider ends its drag inside the toolkit, which would put the handle
    // back under the user's mouse: only an offline device disables it.
    if (!CheckDeviceOnLine()) {
        lockSlider(slider);
        slider->setValue(number->value());
        return;
    }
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
    lockSlider(slider);
    slider->setValue(number->value());
}
