#include "widgets/common/SliderLock.h"

#include <QAbstractSlider>
#include <QCoreApplication>
#include <QMetaObject>
#include <QMouseEvent>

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

void endSliderDrag(QAbstractSlider *slider)
{
    // A drag ends on its release, which moves the value to the handle: silently, for
    // the caller shows the value it means. A press held on the groove ends on it too,
    // before its repeat pages on from the value shown now.
    const bool blocked = slider->blockSignals(true);
    // A slider with no press ignores the release; its parents must not see it.
    const bool kept = slider->testAttribute(Qt::WA_NoMousePropagation);
    slider->setAttribute(Qt::WA_NoMousePropagation);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &release);
    slider->setAttribute(Qt::WA_NoMousePropagation, kept);
    slider->blockSignals(blocked);
}
