#include "widgets/lighting/SliderRules.h"

#include "core/devicelink/SettingsWriters.h"
#include "widgets/common/SliderLock.h"

#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

namespace
{
// The number may hold the position a drag reached, which the device never took.
void showAccepted(QSlider *slider, QSpinBox *number, int accepted)
{
    const QSignalBlocker block(slider);
    slider->setValue(accepted);
    number->setValue(accepted);
}
} // namespace

void SliderRules::Dragged(QSlider *slider, QSpinBox *number, int accepted, int position)
{
    if (!slider->isEnabled())
        return;
    // Disabling a slider ends its drag inside the toolkit, which would put the handle
    // back under the user's mouse: only an offline device disables it.
    if (!CheckDeviceOnLine()) {
        lockSlider(slider);
        showAccepted(slider, number, accepted);
        return;
    }
    number->setValue(position);
}

bool SliderRules::PutBackIfDisabled(QSlider *slider, QSpinBox *number, int accepted)
{
    if (slider->isEnabled())
        return false;
    showAccepted(slider, number, accepted);
    return true;
}

void SliderRules::Refused(QSlider *slider, QSpinBox *number, int accepted)
{
    lockSlider(slider);
    showAccepted(slider, number, accepted);
}

void SliderRules::Changed(QSlider *slider, QSpinBox *number, int &accepted, int value,
    const std::function<bool()> &writesAllowed, const std::function<bool()> &write)
{
    if (PutBackIfDisabled(slider, number, accepted))
        return;
    // Unwritten, the number keeps what the mouse holds, also after a drag moved it.
    if (!writesAllowed()) {
        number->setValue(accepted);
        return;
    }
    if (!write()) {
        Refused(slider, number, accepted);
        return;
    }
    number->setValue(value);
    accepted = value;
}
