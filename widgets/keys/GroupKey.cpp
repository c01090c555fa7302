/*
 * Builds a key combination as text, such as "Ctrl+A", from four modifier boxes and the keys a
 * keyboard hook reports. Each press runs through UpdateCapslockTip, which turns the code into a
 * name and edits the key field; the field's text, not a separate list, is the record of what was
 * captured. OK joins the ticked modifiers and that text, checks the count and the names, and
 * leaves the result in keyText with confirmed set. The hook is created in the constructor alone,
 * so one instance serves one showing: hiding the dialog ends the capture for good.
 */
#include "widgets/keys/GroupKey.h"
#include "ui_GroupKey.h"

#include "core/codecs/KeyCodec.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Clock.h"
#include "core/platform/KeyboardHook.h"
#include "core/platform/Screen.h"
#include "core/platform/TimeScale.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/PictureFile.h"
#include "widgets/common/DialogPlacement.h"
#include "widgets/common/ProcessFrame.h"
#include "widgets/dialogs/GroupMaxThree.h"
#include "widgets/platform/DialogSeam.h"

#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>

namespace
{
// A new combination starts when a key comes this long after the window began.
const qint64 CaptureWindowMs = 2000;

// The codes are Windows virtual keys. Those without an entry, among them Shift (0x10), Ctrl (0x11)
// and Alt (0x12), get no name, so pressing them adds nothing to the field; modifiers come from the
// check boxes instead.
QHash<int, QString> buildNames()
{
    QHash<int, QString> names;
    for (int c = 0; c <= 9; ++c) {
        names.insert(0x30 + c, QString::number(c));
        // The prefix keeps keypad digits apart from the top row: 0x37 gives "7", 0x67 gives
        // "Num7".
        names.insert(0x60 + c, QStringLiteral("Num") + QString::number(c));
    }
    for (int c = 0; c < 26; ++c)
        names.insert(0x41 + c, QString(QChar('A' + c)));
    // Key names count from one: 0x70 becomes "F1" and 0x7B becomes "F12".
    for (int c = 0; c < 12; ++c)
        names.insert(0x70 + c, QStringLiteral("F") + QString::number(c + 1));
    const std::pair<int, const char *> others[] = { { 0x08, "BackSpace" }, { 0x09, "Tab" }, { 0x0D, "Enter" },
        { 0x13, "Pause" }, { 0x14, "CapsLock" }, { 0x1B, "Esc" }, { 0x20, "Space" }, { 0x21, "PgUp" },
        { 0x22, "PgDn" }, { 0x23, "End" }, { 0x24, "Home" }, { 0x2C, "Screen" }, { 0x2D, "Insert" },
        { 0x2E, "Del" }, { 0x5D, "APPs" }, { 0x6A, "Num*" }, { 0x6B, "Num+" }, { 0x6D, "Num-" },
        { 0x6E, "Num." }, { 0x6F, "Num/" }, { 0x90, "NumLock" }, { 0x91, "Scroll" }, { 0xBA, ";" },
        { 0xBB, "=" }, { 0xBC, "," }, { 0xBD, "-" }, { 0xBE, "." }, { 0xBF, "/" }, { 0xC0, "`" },
        { 0xDB, "[" }, { 0xDC, "\\" }, { 0xDD, "]" }, { 0xDE, "'" } };
    for (const auto &other : others)
        names.insert(other.first, QString::fromLatin1(other.second));
    // The arrows lie outside Latin-1, so they cannot go through the fromLatin1 table above.
    names.insert(0x25, QStringLiteral("←"));
    names.insert(0x26, QStringLiteral("↑"));
    names.insert(0x27, QStringLiteral("→"));
    names.insert(0x28, QStringLiteral("↓"));
    return names;
}
} // namespace

GroupKey::GroupKey(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::GroupKey)
{
    ui->setupUi(this);
    picturePath = PictureFile::skinFolder() + QStringLiteral("/WarningDialog/");
    hook = std::make_unique<KeyboardHook>(KeyboardHook::Variant::KeyEntry);
    hook->Install();
    // The lambda holds a bare pointer to this dialog, which is why removeHook clears it before the
    // dialog goes away.
    hook->callback
        = [this](int keyCode, bool downOrUp, bool aotu) { UpdateCapslockTip(keyCode, downOrUp, aotu); };

    setWindowFlags(Qt::SubWindow | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    // Outside the skin picture's rounded corners the window shows through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Captured names arrive through setText; an input method composing in the same field would mix
    // its own text with them.
    ui->lineEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui->lineEdit->setFocus(Qt::OtherFocusReason);

    const QString label = ConfigTable::colorTriple(ConfigTable::SkinColor::Label);
    const QString button = ConfigTable::colorTriple(ConfigTable::SkinColor::Button);
    const QString edit = ConfigTable::colorTriple(ConfigTable::SkinColor::LineEdit);
    const QString &p = picturePath;
    ui->label->setStyleSheet(QStringLiteral("QLabel{color: rgb(") + label + QStringLiteral(";);}"));
    const QString box = QStringLiteral("QCheckBox{color: rgb(") + label
        + QStringLiteral(";);}QCheckBox::indicator:checked {image: url(") + p
        + QStringLiteral("CheckBoxCheck.png);}QCheckBox::indicator:unchecked {image: url(") + p
        + QStringLiteral("CheckBox.png);}");
    for (QWidget *w : { static_cast<QWidget *>(ui->Shift), static_cast<QWidget *>(ui->Ctrl),
             static_cast<QWidget *>(ui->Alt), static_cast<QWidget *>(ui->Win) })
        w->setStyleSheet(box);
    const QString confirm
        = QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:"
                         "no-repeat;color: rgb(")
        + button + QStringLiteral(";);border-image: url(") + p
        + QStringLiteral("Confirm.png);}QToolButton:pressed{border-image: url(") + p
        + QStringLiteral("ConfirmClick.png); }");
    ui->NewHong->setStyleSheet(confirm);
    ui->NewHong_2->setStyleSheet(confirm);
    ui->lineEdit->setStyleSheet(QStringLiteral("QLineEdit{color: rgb(") + edit + QStringLiteral(";);}"));
    ui->CloseButton->setStyleSheet(QStringLiteral("QToolButton{border:0px;background-image: url(") + p
        + QStringLiteral("Close.png);background-position:center;background-repeat:no-repeat;}QToolButton:"
                         "hover{background-image: url(")
        + p + QStringLiteral("CloseHover.png);}QToolButton:pressed{background-image: url(") + p
        + QStringLiteral("CloseClick.png);}"));
    // The #groupKeyA selector keeps the background on that one widget; without it the rule would
    // also apply to the widgets inside.
    ui->groupKeyA->setStyleSheet(
        QStringLiteral("#groupKeyA{border:0px;background-position:center;background-repeat:no-repeat;"
                       "background-image: url(")
        + p + QStringLiteral("BackGround.png);}"));

    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    // The connection reports later language changes, so the current language is applied by hand
    // once.
    SlotAllLanguage(languageIndex);

    // The key field keeps its font; everything else follows the screen.
    const QFont editFont = ui->lineEdit->font();
    ScaleWidgetFonts(this, ProcessFrame::fontScaleFactor(Screen::logicalDpiX()));
    ui->lineEdit->setFont(editFont);
}

// The hook goes first, because its callback writes to the ui that is freed next.
GroupKey::~GroupKey()
{
    removeHook();
    delete ui;
}

// The table is built on the first call and shared by all later ones. A code it lacks yields an
// empty string, which UpdateCapslockTip takes as nothing to add.
QString GroupKey::keyName(int keyCode)
{
    static const QHash<int, QString> table = buildNames();
    return table.value(keyCode);
}

QStringList GroupKey::names(const QString &text)
{
    // An empty field shows no key, where the codec reads one empty name; every name is
    // counted, since more than three must bring the notice.
    return text.isEmpty() ? QStringList() : KeyCodec::SplitKeyNames(text);
}

bool GroupKey::hookInstalled() const
{
    return hook && hook->isInstalled();
}

// OK, Cancel, closeEvent, hideEvent and the destructor all come here, often one after another; the
// null test makes every call after the first do nothing. The callback is dropped before Uninstall
// so that a key reported in between cannot reach the dialog.
void GroupKey::removeHook()
{
    if (!hook)
        return;
    hook->callback = nullptr;
    hook->Uninstall();
    hook.reset();
}

// Handles presses and ignores releases. A, B and C pressed within the window show "A", "A+B" and
// "A+B+C"; a D after that replaces them all with "D".
void GroupKey::UpdateCapslockTip(int keyCode, bool downOrUp, bool /*aotu*/)
{
    if (!downOrUp)
        return;
    // The window runs from its first key, not from the latest one: with an unscaled clock, presses
    // at 0, 1.5 and 2.5 seconds leave the third alone in the field. Resetting lastKey lets the
    // same key open the new window.
    if (firstKey) {
        keyTimer.start();
        firstKey = false;
    } else if (keyTimer.elapsed() > TimeScale::scaled(CaptureWindowMs)) {
        ui->lineEdit->clear();
        lastKey = -1;
        keyTimer.start();
    }
    // The same code twice in a row counts once, as when a held key repeats.
    if (keyCode == lastKey)
        return;
    lastKey = keyCode;

    const QString name = keyName(keyCode);
    const QStringList shown = names(ui->lineEdit->text());
    // Counted before this press is added: two names on show give 1, which is how the test at the
    // end recognises the third name.
    plusCount = qMax(0, shown.size() - 1);
    // A full field starts over with this key. If the key has no name, the field is left empty.
    if (shown.size() >= 3) {
        plusCount = 0;
        ui->lineEdit->clear();
        ui->lineEdit->setText(name);
        return;
    }
    // Whole names are compared: F1 is a key of its own after F10.
    if (name.isEmpty() || shown.contains(name))
        return;
    if (shown.isEmpty()) {
        ui->lineEdit->setText(name);
    } else {
        ui->lineEdit->setText(ui->lineEdit->text() + QLatin1Char('+') + name);
        if (plusCount == 1)
            lastKey = -1; // the third name: the next press starts again
    }
}

// Three outcomes leave the dialog open with the hook still running: nothing entered, too many
// keys, and a name that is no key. Only the last path sets confirmed, so keyText means something
// only then.
void GroupKey::on_NewHong_clicked()
{
    keyText.clear();
    int count = 0;
    // The order is fixed, so Ctrl and Shift read "Shift+Ctrl" whichever was ticked first.
    for (const auto &modifier : { std::make_pair(ui->Shift, "Shift"), std::make_pair(ui->Ctrl, "Ctrl"),
             std::make_pair(ui->Alt, "Alt"), std::make_pair(ui->Win, "Win") }) {
        if (!modifier.first->isChecked())
            continue;
        ++count;
        if (!keyText.isEmpty())
            keyText += QLatin1Char('+');
        keyText += QLatin1String(modifier.second);
    }
    const QString captured = ui->lineEdit->text();
    // Modifiers and captured keys share the limit of three: Shift and Ctrl with "A+B" make four
    // and are refused.
    count += names(captured).size();
    // Nothing entered: OK keeps the key as it is.
    if (count == 0)
        return;
    if (count > 3) {
        keyText.clear();
        GroupMaxThree notice(nullptr);
        notice.move(mapToGlobal(QPoint(0, 0)));
        // The hook stays installed while the notice is up, so the field and the capture state are
        // reset after it returns, not before. The ticked boxes are kept.
        runModal(&notice);
        plusCount = 0;
        lastKey = -1;
        ui->lineEdit->clear();
        return;
    }
    QString combination = keyText;
    if (combination.isEmpty())
        combination = captured;
    else if (!captured.isEmpty())
        combination += QLatin1Char('+') + captured;
    // A pasted or typed name that is no key ("CTRL") would be stored as no key at all:
    // the entry is cleared and the dialog stays open.
    if (!KeyCodec::IsCombinationText(combination)) {
        keyText.clear();
        plusCount = 0;
        lastKey = -1;
        ui->lineEdit->clear();
        return;
    }
    // Capture ends before close(), whose close and hide events then find no hook left to remove.
    removeHook();
    keyText = combination;
    confirmed = true;
    close();
}

void GroupKey::on_CloseButton_clicked()
{
    confirmed = false;
    removeHook();
    close();
}

void GroupKey::on_NewHong_2_clicked()
{
    on_CloseButton_clicked();
}

// Qt sends textEdited for the user's edits but not for setText, so neither this call nor a
// captured name comes back here. A typed "a" becomes "A", while a captured "Tab" keeps its case
// until the user edits the field.
void GroupKey::on_lineEdit_textEdited(QString arg1)
{
    ui->lineEdit->setText(arg1.toUpper());
}

void GroupKey::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::home, QStringLiteral("ComKey"), index));
    ui->NewHong->setText(languageText(LanguageTables::common, QStringLiteral("OK"), index));
    ui->NewHong_2->setText(languageText(LanguageTables::common, QStringLiteral("Cancel"), index));
}

// QDialog answers Escape with reject(), which would hide the dialog and end the capture, so the
// event is dropped before it gets there.
void GroupKey::keyPressEvent(QKeyEvent *event)
{
    // Escape never closes the dialog; both keys are still captured by the hook.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F12)
        return;
    QDialog::keyPressEvent(event);
}

void GroupKey::closeEvent(QCloseEvent *event)
{
    removeHook();
    QDialog::closeEvent(event);
}

void GroupKey::hideEvent(QHideEvent *event)
{
    // done(), reject() and a system close end here too.
    removeHook();
    QDialog::hideEvent(event);
}
