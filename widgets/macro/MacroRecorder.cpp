/*
 * Turns keyboard messages into the steps of a recording. start() clears the state and installs the
 * hook, take() answers each message with the delay and key name to append, and stop() uninstalls
 * the hook.
 */
#include "widgets/macro/MacroRecorder.h"

#include "core/codecs/MacroKeyNames.h"

MacroRecorder::MacroRecorder(int maxKeySteps)
    : maxKeySteps(maxKeySteps)
{
}

void MacroRecorder::start()
{
    keySteps = 0;
    keyboardHook.Install();
    firstEvent = true;
    heldKeys.clear();
}

void MacroRecorder::stop()
{
    keyboardHook.Uninstall();
    keySteps = 0;
}

MacroRecorder::Take MacroRecorder::take(int keyCode, bool down, bool measured, int fixedMs)
{
    Take take;
    // A real second press follows a release and is taken.
    if (down) {
        if (heldKeys.contains(keyCode)) {
            take.repeat = true;
            return take;
        }
        heldKeys.insert(keyCode);
    } else {
        heldKeys.remove(keyCode);
    }

    if (firstEvent) {
        timer.start();
        firstEvent = false;
    } else {
        take.delay = measured ? timer.elapsed() : qint64(fixedMs);
        timer.start();
    }

    take.name = VirtualKeyToKeyName(keyCode);
    if (!take.name) {
        // The next key counts as a first one: it restarts the clock and carries no delay.
        firstEvent = true;
        return take;
    }
    // Only the step that reaches the limit reports full; the count goes on past it, so the caller
    // must stop there.
    take.full = ++keySteps == maxKeySteps;
    return take;
}
