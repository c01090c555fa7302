#pragma once

class QAbstractSlider;

// Disables a slider whose change the device did not take, until its page enables it
// again, and ends a press on it. A press on the groove pages the slider and, half a
// second later, starts paging it again and again until the button is released; that
// repeat starts only after the value handler that locks the slider has returned, and
// the release never reaches a disabled slider. Left running, the repeat would page the
// slider on and write each step once the page enables it.
void lockSlider(QAbstractSlider *slider);

// Ends a drag of the slider's handle, or a press held on its groove, without a value
// change: the drag or the paging was meant for the value shown when it began, and the
// page now shows another stage or image. The user's own release, still to come, then
// finds no press and changes nothing.
void endSliderDrag(QAbstractSlider *slider);
