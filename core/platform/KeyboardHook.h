#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

class QKeyEvent;

// Stands in for the system's low-level keyboard hook: while installed, every key
// press and release that reaches a window of ours is reported once to the callback
// as (virtual-key code, press flag, repeat flag), before the focused widget sees
// it. The key entry variant consumes nothing; the recorder's consumes the keys it
// records, so they never act on our windows. Each instance keeps its own state, so the macro
// recorder, the key entry dialog and the combination-key dialog never see each
// other's keys or memory.
//
// Keys are reported only while a window of ours is in front. The repeat flag
// comes from the key memory: a press of the key reported last, with no ordinary
// release in between. The platform marks auto-repeat with release/press pairs;
// those releases are dropped, so a held key gives repeated presses. Alt and F10
// keys arrive as system messages, as on the original platform (see HookProc).
class KeyboardHook
{
public:
    // KeyEntry: the key entry and combination-key dialogs; Recorder: the macro recorder.
    enum class Variant { KeyEntry, Recorder };
    // Keyboard messages, numbered as the original platform numbers them.
    enum Message : unsigned { KeyDown = 0x100, KeyUp = 0x101, SysKeyDown = 0x104, SysKeyUp = 0x105 };
    static constexpr int ActionCode = 0;
    // Virtual-key code of a key the table of codes does not know.
    static constexpr quint32 UnknownKey = 0xFF;

    explicit KeyboardHook(Variant variant = Variant::KeyEntry);
    ~KeyboardHook();
    KeyboardHook(const KeyboardHook &) = delete;
    KeyboardHook &operator=(const KeyboardHook &) = delete;

    // Installing an installed hook keeps the one installation.
    void Install();
    void Uninstall();
    bool isInstalled() const { return m_filter != nullptr; }

    // Receives (keyCode, downOrUp, aotu); stays assigned across installs.
    std::function<void(int keyCode, bool downOrUp, bool aotu)> callback;

    // One keyboard message: the state machine, with the foreground test first.
    // KeyDown and KeyUp set the press flag (KeyUp also forgets the last key). In
    // the recorder's variant SysKeyDown presses and SysKeyUp releases without
    // forgetting; in the key entry variant both leave the press flag as it was.
    void HookProc(int nCode, unsigned message, quint32 vkCode);

    quint32 lastKey = 0;
    bool keyDown = false;
    bool autoRepeat = false;

    // The virtual-key code of a key event: side-specific for the modifiers where
    // the platform's scan code tells the side, keypad keys apart from the others.
    static quint32 virtualKeyOf(const QKeyEvent *event);
    // The message the original platform would send for the event: a system message
    // for F10, the Alt keys and any key while Alt without Ctrl is held.
    static unsigned messageOf(const QKeyEvent *event, quint32 vk);

    // Whether a window of ours is in front; tests may replace the test (empty restores it).
    static bool ourWindowInFront();
    static void setForegroundTest(std::function<bool()> test);

private:
    class Filter;
    Variant m_variant;
    std::unique_ptr<Filter> m_filter;
};
