/*
 * Turns the key events Qt delivers to the application's windows into Windows virtual-key codes
 * with key-down or key-up messages, and reports them to a callback while one of those windows is
 * in front. A filter on the application object catches the event, virtualKeyOf() and messageOf()
 * translate it, and HookProc() updates the key state before calling back. That state carries over
 * from event to event: lastKey tells a held key from a new one.
 */
#include "core/platform/KeyboardHook.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QWindow>

namespace
{

// One test for the whole process, shared by the hooks; while it is empty, ourWindowInFront() asks
// Qt for the focus window.
std::function<bool()> &foregroundTest()
{
    static std::function<bool()> test;
    return test;
}

// X11 key codes of the modifier keys (evdev code + 8, also what Qt reports on Wayland).
quint32 modifierBySide(quint32 scanCode)
{
    switch (scanCode) {
    case 37:
        return 162; // left Ctrl
    case 105:
        return 163; // right Ctrl
    case 50:
        return 160; // left Shift
    case 62:
        return 161; // right Shift
    case 64:
        return 164; // left Alt
    case 108:
        return 165; // right Alt
    case 133:
        return 91; // left Windows key
    case 134:
        return 92; // right Windows key
    }
    // Not a known modifier position, as when another key is remapped to Ctrl: virtualKeyOf() then
    // goes on to otherKey(), which picks the left key, 162.
    return 0;
}

// Qt gives keypad and top-row digits the same key values, so the caller checks KeypadModifier
// first: a keypad 5 is 96 + 5 = 101 here, a top-row 5 is '5' (53) in otherKey().
quint32 keypadKey(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 96 + quint32(key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk:
        return 106;
    case Qt::Key_Plus:
        return 107;
    case Qt::Key_Minus:
        return 109;
    // The decimal key types a period or a comma depending on the layout.
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return 110;
    case Qt::Key_Slash:
        return 111;
    case Qt::Key_Clear:
        return 12;
    }
    // Keypad Enter and the arrows end here and get their common codes, 13 and 37 to 40, from
    // otherKey().
    return 0;
}

// Shifted symbols of the US layout name the key they are on.
quint32 symbolKey(int key)
{
    switch (key) {
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    // The keypad's asterisk does not get this far: keypadKey() has already made it 106.
    case Qt::Key_Asterisk:
        return '8';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return 189;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return 187;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 219;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 221;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 220;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 186;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 222;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 192;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 188;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return 191;
    }
    return 0;
}

// Letters, digits and function keys are computed from their distance to the first of the run, so
// F10 is 112 + 9 = 121. The letter code is the capital's, with or without Shift.
quint32 otherKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + quint32(key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + quint32(key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + quint32(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab, though it is the same key.
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Print:
        return 44;
    case Qt::Key_ScrollLock:
        return 145;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_End:
        return 35;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_Menu:
        return 93;
    case Qt::Key_Clear:
        return 12;
    case Qt::Key_Control:
        return 162;
    case Qt::Key_Shift:
        return 160;
    case Qt::Key_Alt:
        return 164;
    case Qt::Key_AltGr:
        return 165;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return 91;
    case Qt::Key_Super_R:
        return 92;
    case Qt::Key_VolumeMute:
        return 173;
    case Qt::Key_VolumeDown:
        return 174;
    case Qt::Key_VolumeUp:
        return 175;
    case Qt::Key_MediaNext:
        return 176;
    case Qt::Key_MediaPrevious:
        return 177;
    case Qt::Key_MediaStop:
        return 178;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause:
        return 179;
    }
    return symbolKey(key);
}

// The scan code is believed only when Qt also calls the key a modifier. With Ctrl and Caps Lock
// swapped, the key at scan code 37 arrives as Key_CapsLock and becomes 20, not left Ctrl.
bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_AltGr
        || key == Qt::Key_Meta || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

} // namespace

// Sees every key event where it enters a window of ours: the same event then
// travels on to the focused widget and its parents, where it is not counted again.
class KeyboardHook::Filter : public QObject
{
public:
    explicit Filter(KeyboardHook *hook)
        : m_hook(hook)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // isWindowType() is true for a QWindow but not for a QWidget, which keeps the forwarded
        // copies out.
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType()) {
            // A key being recorded is the macro's, not the page's: Tab, Space and Enter
            // must not move the focus or press a button. Read before the callback,
            // which may remove this filter.
            const bool consume = m_hook->m_variant == Variant::Recorder;
            const auto *key = static_cast<const QKeyEvent *>(event);
            // A held key can arrive as release and press pairs. Passing on such a release would
            // clear lastKey, and the next press would look like a new one.
            if (!(type == QEvent::KeyRelease && key->isAutoRepeat())) {
                const quint32 vk = virtualKeyOf(key);
                m_hook->HookProc(ActionCode, messageOf(key, vk), vk);
            }
            return consume;
        }
        return false;
    }

private:
    KeyboardHook *m_hook;
};

KeyboardHook::KeyboardHook(Variant variant)
    : m_variant(variant)
{
}

KeyboardHook::~KeyboardHook()
{
    Uninstall();
}

void KeyboardHook::Install()
{
    // A second call changes nothing, and a call before the application object exists installs
    // nothing, so it has to be repeated later.
    if (m_filter || !QCoreApplication::instance())
        return;
    m_filter = std::make_unique<Filter>(this);
    QCoreApplication::instance()->installEventFilter(m_filter.get());
}

void KeyboardHook::Uninstall()
{
    // Deleting the filter object also removes it from the application.
    m_filter.reset();
}

void KeyboardHook::HookProc(int nCode, unsigned message, quint32 vkCode)
{
    // Returns before the key state is touched, so an ignored event leaves no trace in it.
    if (!ourWindowInFront() || nCode != ActionCode)
        return;
    // Holding A: the first press stores 65 with autoRepeat false, the next finds 65 again and sets
    // it true, and the release puts lastKey back to 0.
    if (vkCode == lastKey) {
        autoRepeat = true;
    } else {
        autoRepeat = false;
        lastKey = vkCode;
    }
    const bool recorder = m_variant == Variant::Recorder;
    switch (message) {
    case KeyDown:
        keyDown = true;
        break;
    case KeyUp:
        keyDown = false;
        lastKey = 0;
        autoRepeat = false;
        break;
    case SysKeyDown:
        // Outside the recorder variant a system key leaves keyDown as it was, yet the callback
        // still runs and gets that old value.
        if (recorder)
            keyDown = true;
        break;
    case SysKeyUp:
        if (recorder)
            keyDown = false;
        break;
    }
    if (callback)
        callback(int(vkCode), keyDown, autoRepeat);
}

// The order matters: side of a modifier, then keypad, then the rest, since otherKey() knows
// neither sides nor the keypad and would answer for both.
quint32 KeyboardHook::virtualKeyOf(const QKeyEvent *event)
{
    const int key = event->key();
    if (isModifierKey(key)) {
        if (const quint32 sided = modifierBySide(event->nativeScanCode()))
            return sided;
    }
    if (event->modifiers() & Qt::KeypadModifier) {
        if (const quint32 pad = keypadKey(key))
            return pad;
    }
    const quint32 vk = otherKey(key);
    return vk ? vk : UnknownKey;
}

// A system message means Alt without Ctrl, or F10 (121) without Ctrl: Alt+X is system, Ctrl+Alt+X
// is plain. The key's own code is tested as well, so pressing Alt itself counts whether or not the
// event's modifiers already include it.
unsigned KeyboardHook::messageOf(const QKeyEvent *event, quint32 vk)
{
    const bool release = event->type() == QEvent::KeyRelease;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) || vk == 162 || vk == 163;
    const bool alt = (event->modifiers() & Qt::AltModifier) || vk == 164 || vk == 165;
    const bool system = !ctrl && (alt || vk == 121);
    if (system)
        return release ? SysKeyUp : SysKeyDown;
    return release ? KeyUp : KeyDown;
}

bool KeyboardHook::ourWindowInFront()
{
    if (foregroundTest())
        return foregroundTest()();
    // Qt gives null here when no window of this application has the focus.
    return QGuiApplication::focusWindow() != nullptr;
}

void KeyboardHook::setForegroundTest(std::function<bool()> test)
{
    // An empty function brings the focus window check back.
    foregroundTest() = std::move(test);
}
