#pragma once

#include "core/platform/Clock.h"
#include "core/platform/KeyboardHook.h"

#include <QSet>
#include <QString>
#include <optional>

// The macro page's recorder: its keyboard hook, the clock between two keys and the
// keys held since Start. It turns each keyboard message into the steps to append;
// the page owns the step list and says when a recording runs.
class MacroRecorder
{
public:
    // What one keyboard message adds to a recording.
    struct Take {
        // A press of a key held since Start is the key repeating: nothing is added.
        bool repeat = false;
        // The delay step before the key, in ms; none before the first key.
        std::optional<qint64> delay;
        // The key step's name; none for a key without one, which starts the timing afresh.
        std::optional<QString> name;
        // The key step was the last one a recording takes.
        bool full = false;
    };

    explicit MacroRecorder(int maxKeySteps);

    KeyboardHook &hook() { return keyboardHook; }
    void start();
    void stop();
    // Messages outside a recording only restart the clock.
    void restartClock() { timer.start(); }
    // The delay is the time since the last key when `measured`, else `fixedMs`.
    Take take(int keyCode, bool down, bool measured, int fixedMs);

private:
    int maxKeySteps;
    KeyboardHook keyboardHook { KeyboardHook::Variant::Recorder };
    ElapsedClock timer;
    bool firstEvent = false;
    int keySteps = 0;
    // Keys pressed since Start and not yet released: a press of one is a repeat.
    QSet<int> heldKeys;
};
