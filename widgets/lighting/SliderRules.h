#pragma once

#include <functional>

class QSlider;
class QSpinBox;

// The rules the lighting panels' level sliders share. A slider does not track: a drag
// only moves it, and its value changes when it is released. Its number box follows the
// handle during a drag, so the level the device accepted is kept apart by the panel
// (set by its fill setters and by each write the device took), and a slider put back
// takes that level, its number too. A slider that met an offline device or a refused
// write stays disabled until the lighting page enables it again at its next fill.
namespace SliderRules
{
// During a drag: the device is asked at each movement; online, the number follows the
// handle; offline, the drag ends and the slider springs back to the accepted level and
// stays disabled, so later movements are not seen.
void Dragged(QSlider *slider, QSpinBox *number, int accepted, int position);
// A value that reached a disabled slider is put back to the accepted level; true when
// it was.
bool PutBackIfDisabled(QSlider *slider, QSpinBox *number, int accepted);
// The write of the slider's value was refused: back to the accepted level, disabled,
// silently.
void Refused(QSlider *slider, QSpinBox *number, int accepted);
// The slider's value changed (its release): put back on a disabled slider; unwritten
// while writes are not allowed, the number back on the accepted level; else written,
// and the number and the accepted level take the value the device took, or Refused.
void Changed(QSlider *slider, QSpinBox *number, int &accepted, int value,
    const std::function<bool()> &writesAllowed, const std::function<bool()> &write);
} // namespace SliderRules
