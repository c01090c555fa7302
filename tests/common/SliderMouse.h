#pragma once

#include <QPoint>

class QSlider;
class QWidget;

// Where the slider's handle stands at `value`, in the slider's own coordinates.
QPoint handleCentre(QSlider *slider, int value);
// Where the handle stands now.
QPoint handleCentre(QSlider *slider);

// A move of the pointer to `pos` with the left button held, as a drag sends it.
void moveHeld(QWidget *widget, const QPoint &pos);

// A press on the slider's groove beyond its handle, towards larger values, that is
// never let go: as when the release goes to the notice the press raised.
void pressGrooveAndHold(QSlider *slider);

// Waits past the toolkit's delay before a held groove press repeats, and a few of its
// repeats: a press that still runs has paged the slider by then.
void waitPastTheRepeatDelay();
