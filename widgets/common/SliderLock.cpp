#include "widgets/common/SliderLock.h"

#include <QAbstractSlider>
#include <QMetaObject>

void lockSlider(QAbstractSlider *slider)
{
    slider->setEnabled(false);
    // After the running handler: a slider stops its repeat whenever it becomes disabled.
    QMetaObject::invokeMethod(
        slider,
        [slider] {
            const bool enabled = slider->isEnabledTo(slider->parentWidget());
            slider->setEnabled(true);
            slider->setEnabled(false);
            slider->setEnabled(enabled);
        },
        Qt::QueuedConnection);
}
