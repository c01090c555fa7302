#pragma once

class QSlider;

// A press on the slider's groove beyond its handle, towards larger values, that is
// never let go: as when the release goes to the notice the press raised.
void pressGrooveAndHold(QSlider *slider);

// Waits past the toolkit's delay before a held groove press repeats, and a few of its
// repeats: a press that still runs has paged the slider by then.
void waitPastTheRepeatDelay();
