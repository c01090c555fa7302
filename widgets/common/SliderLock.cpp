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

namespace
{
// The repeat of a press held on the groove is the slider's protected state.
struct GrooveRepeat : QAbstractSlider {
    static void stop(QAbstractSlider *slider)
    {
        const auto setRepeat = &GrooveRepeat::setRepeatAction;
        (slider->*setRepeat)(SliderNoAction, 500, 50);
    }
};
} // namespace

void endSliderDrag(QAbstractSlider *slider)
{
    // A press held on the groove would page on from the value shown now.
    GrooveRepeat::stop(slider);
    if (!slider->isSliderDown())
        return;
    // A drag ends on its release, which moves the value to the handle: silently, for
    // the caller shows the value it means.
    const bool blocked = slider->blockSignals(true);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &release);
    slider->blockSignals(blocked);
}
