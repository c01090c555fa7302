/*
 * Runs the macro page: a list of macros, each kept in a file, and the steps of the one on show.
 * Rows come from the macro's file, the keyboard hook, the insert dialogs or an import, and Save
 * turns them back into steps, writes the file and then announces the change. The rows are the
 * page's working copy, so a row's text and item type are data and not just display. stepsChanged
 * and modeChanged tell Save what to announce, and an enabled Save button stands for unsaved edits.
 * For rename and delete the key records change before the file does.
 */
#include "macro/Macro.h"
#include "ui_Macro.h"

#include "app/DialogPlacement.h"
#include "app/Globals.h"
#include "app/PostMsg.h"
#include "devicelink/SettingsImage.h"
#include "devicelink/SettingsWriters.h"
#include "dialogs/DeleteConfirm.h"
#include "dialogs/ExeIsRun.h"
#include "dialogs/KeyNumberLimit.h"
#include "dialogs/SameMacro.h"
#include "keys/MacroKeyNames.h"
#include "macro/AddDelayTime.h"
#include "macro/MacroExportFile.h"
#include "macro/MacroFolder.h"
#include "macro/QuestionDialog.h"
#include "macro/addKey.h"
#include "platform/DialogSeam.h"
#include "settings/ConfigIni.h"
#include "settings/LanguageTables.h"
#include "shell/ComboBoxSkin.h"
#include "shell/PictureFile.h"

#include <QButtonGroup>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>

using ConfigTable::SkinColor;

namespace
{
// Offsets of the page's notices and of its two entry dialogs from the page's centre.
constexpr int NoticeDx = -100;
constexpr int NoticeDy = -50;
constexpr int EntryDx = -50;
constexpr int EntryDy = -70;
constexpr int MaxDelayMs = 65535;

// The name limits the rules to one list, and d is put straight before the file names, so it must
// end in a slash. Selected rows have the same rule with and without focus, so the selection stays
// visible when another widget is active.
QString listSheet(const QString &name, const QString &d)
{
    return QStringLiteral("#") + name
        + QStringLiteral("{background:transparent;color:rgb(255, 255, 255);outline:0px;}#") + name
        + QStringLiteral("::item:selected,#") + name
        + QStringLiteral("::item:selected:!active{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                         "stop:0 #e30413,stop:1 #e30413);color:rgb(255, 255, 255);}#")
        + name
        + QStringLiteral(
            "::item:hover{background:transparent;}"
            "QScrollBar:vertical{width:20px;margin:22px 0px 22px 0px;background:rgb(30,30,30);}"
            "QScrollBar::handle:vertical{background:rgb(117, 117, 117);border-radius:3px;"
            "min-height:30px;margin:2px 4px 2px 6px;}"
            "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:rgb(30,30,30);}"
            "QScrollBar::add-line:vertical{height:25px;background:rgb(30,30,30);"
            "subcontrol-position:bottom;subcontrol-origin:margin;}"
            "QScrollBar::sub-line:vertical{height:25px;background:rgb(30,30,30);"
            "subcontrol-position:top;subcontrol-origin:margin;}"
            "QScrollBar::up-arrow:vertical{image:url(")
        + d
        + QStringLiteral("Up.png);width:15px;height:15px;margin:1px 2px 1px 4px;}"
                         "QScrollBar::down-arrow:vertical{image:url(")
        + d + QStringLiteral("Down.png);width:15px;height:15px;margin:1px 2px 1px 4px;}");
}

QString toolButtonSheet(const QString &d, const QString &color)
{
    return QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                          "color: rgb(")
        + color + QStringLiteral(";);background-image: url(") + d
        + QStringLiteral("Button.png);}QToolButton:hover{background-image: url(") + d
        + QStringLiteral("ButtonHover.png); }QToolButton:pressed{background-image: url(") + d
        + QStringLiteral("ButtonClick.png); }");
}

// The picture name gives both states: Stop leads to Stop.png and StopHover.png.
QString recordButtonSheet(const QString &d, const QString &color, const QString &picture)
{
    return QStringLiteral("QPushButton{border:0px;background-position:center;background-repeat:no-repeat;"
                          "color: rgb(")
        + color + QStringLiteral(";);background-image: url(") + d + picture
        + QStringLiteral(".png);}QPushButton:hover{background-image: url(") + d + picture
        + QStringLiteral("Hover.png); }");
}

// Fixed format without decimals: 12.6 becomes 13ms, and 1500000 stays in plain digits where the
// default format would give an exponent.
QString delayText(double ms)
{
    return QString::number(ms, 'f', 0) + QStringLiteral("ms");
}

// The text is the only mark of a delay row, since delays share item type 0 with presses. A key
// name must therefore not contain ms. Null counts as no delay, so a row outside the list may be
// passed.
bool isDelay(const QListWidgetItem *item)
{
    return item && item->text().contains(QLatin1String("ms"));
}
} // namespace

Macro::Macro(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Macro)
    , pictureDir(PictureFile::skinFolder() + QStringLiteral("/Macro/"))
{
    ui->setupUi(this);
    // These members are second names for widgets of the form; nothing is owned through them.
    listWidgetHong = ui->listWidgetHong;
    listWidgetKey = ui->listWidgetKey;
    ReUntilLoose = ui->ReUntilLoose;
    ReUntilClick = ui->ReUntilClick;
    ReUntil = ui->ReUntil;
    ReNumber = ui->ReNumber;
    NumberEdit = ui->NumberEdit;
    // Texts before skin: styling measures the words on show, and the form's default
    // words would pull in a large fallback font for nothing.
    SlotAllLanguage(languageIndex);

    // SIGNAL and SLOT are matched as text at run time, so a changed signature has to be changed
    // here as well or the connection is lost without a compile error.
    PostMsg::Connect(
        SIGNAL(SigButtonToMacro(FlashDataMap, int)), this, SLOT(SlotButtonToMacro(FlashDataMap, int)));
    PostMsg::Connect(
        SIGNAL(SigMacroDownLoadData(QString, int)), this, SLOT(SlotMacroDownLoadData(QString, int)));
    PostMsg::Connect(SIGNAL(SigSetMacroPage()), this, SLOT(SlotSetMacroPage()));

    const QString &d = pictureDir;
    listWidgetHong->setStyleSheet(listSheet(QStringLiteral("listWidgetHong"), d));
    listWidgetKey->setStyleSheet(listSheet(QStringLiteral("listWidgetKey"), d));
    // Made before the listing, so that a first start has a folder to list and to create macros in.
    // An existing folder is left as it is.
    QDir().mkpath(MacroFolder::path());
    ListMacroFiles();

    delayGroup = new QButtonGroup(this);
    delayGroup->setExclusive(true);
    delayGroup->addButton(ui->AutoInsertDelay);
    delayGroup->addButton(ui->DefaultDelay);
    // Exclusive, so checking one repeat option unchecks the others and CurrentRepeatMode finds a
    // single answer.
    repeatGroup = new QButtonGroup(this);
    repeatGroup->setExclusive(true);
    for (QCheckBox *box : { ReUntilLoose, ReUntilClick, ReNumber, ReUntil })
        repeatGroup->addButton(box);

    ui->StartRecord->setFocusPolicy(Qt::NoFocus);
    ComboBoxSkin::apply(ui->ChooseEvent, d, ComboBoxSkin::Disabled::Unstyled);
    ui->ChooseEvent->setMaxVisibleItems(5);
    ui->StopRecord->hide();
    ui->AutoInsertDelay->setChecked(true);

    buttonColor = ConfigTable::colorTriple(SkinColor::Button);
    // One sheet for both states: the button turns grey through its disabled state, so
    // each edit and each save only enables or disables it instead of restyling it.
    ui->Save->setStyleSheet(toolButtonSheet(pictureDir, buttonColor)
        + QStringLiteral("QToolButton:disabled{color: rgb(127,127,127);background-image: url(") + pictureDir
        + QStringLiteral("Button.png);}"));
    // A switch of option fires twice, for the box turned off and the one turned on, which does no
    // harm as both calls set the same flags. Code that shows a stored mode blocks the group, or
    // loading would look like an edit.
    connect(repeatGroup, &QButtonGroup::idToggled, this, [this](int, bool) {
        modeChanged = true;
        SetSaveActive(true);
    });
    SetSaveActive(false);

    const QString label = ConfigTable::colorTriple(SkinColor::Label);
    const QString labelSheet = QStringLiteral("QLabel{color: rgb(") + label + QStringLiteral(";);}");
    for (QLabel *l : { ui->label, ui->label_2, ui->label_3, ui->AutoInsertDelayLabel, ui->ReUntilLabel,
             ui->ReUntilClickLabel, ui->ReUntilLooseLabel })
        l->setStyleSheet(labelSheet);
    const QString boxSheet = QStringLiteral("QCheckBox{color: rgb(") + label
        + QStringLiteral(";);}QCheckBox:indicator::checked {image: url(") + d
        + QStringLiteral("CheckBoxCheck.png);}QCheckBox::indicator::unchecked {image: url(") + d
        + QStringLiteral("CheckBox.png);}");
    for (QCheckBox *box :
        { ui->AutoInsertDelay, ui->DefaultDelay, ReUntilLoose, ReUntilClick, ReUntil, ReNumber })
        box->setStyleSheet(boxSheet);
    for (QToolButton *button : { ui->NewHong, ui->DeleteHong, ui->Amend, ui->DeleteKey })
        button->setStyleSheet(toolButtonSheet(d, buttonColor));
    ui->StopRecord->setStyleSheet(recordButtonSheet(d, buttonColor, QStringLiteral("Stop")));
    ui->StartRecord->setStyleSheet(recordButtonSheet(d, buttonColor, QStringLiteral("Record")));
    const QString spinSheet = QStringLiteral("QSpinBox{background-color: rgb(63, 63, 63);color: rgb(")
        + ConfigTable::colorTriple(SkinColor::LineEditSecond) + QStringLiteral(";);border: none;}");
    ui->DelayTime->setStyleSheet(spinSheet);
    NumberEdit->setStyleSheet(spinSheet);

    // The callback holds this page's pointer, so the hook must not outlive the page; the
    // destructor uninstalls it.
    hook.callback
        = [this](int keyCode, bool downOrUp, bool aotu) { UpdateCapslockTip(keyCode, downOrUp, aotu); };

    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
}

Macro::~Macro()
{
    // Goes first, because a key event after the delete would reach the callback and use ui.
    hook.Uninstall();
    delete ui;
}

// More than a look: SlotButtonToMacro reads the enabled state as a sign of unsaved edits, so code
// that changes steps or mode has to pass true here.
void Macro::SetSaveActive(bool active)
{
    ui->Save->setEnabled(active);
}

void Macro::placePageDialog(QDialog *dialog, int dx, int dy)
{
    placeDialogOver(dialog, this, dx, dy);
}

// True asks for a macro to be selected first, false for the recording to be stopped first.
void Macro::ShowExeIsRun(bool selectMacro)
{
    ExeIsRun notice;
    if (selectMacro)
        notice.ShowSelectMacroFirst();
    else
        notice.ShowStopRecordFirst();
    placePageDialog(&notice, NoticeDx, NoticeDy);
    runModal(&notice);
}

// Returns true after showing the notice, and the caller must then leave at once. It covers the
// buttons that SetRecordingLook does not disable.
bool Macro::RefuseWhileRecording()
{
    if (!macroRecording)
        return false;
    ShowExeIsRun(false);
    return true;
}

void Macro::SlotAllLanguage(int index)
{
    auto macroText
        = [index](const char *key) { return languageText(LanguageTables::macro, QLatin1String(key), index); };
    auto option = [index](const char *command) {
        return languageText(LanguageTables::InsertEventOptions, QLatin1String(command), index);
    };
    // Steps that name a mouse button by the old language's name take the new one:
    // by an unknown name they would be saved as keyboard keys.
    QString oldNames[5];
    // Copied before SetMouseButtonNames fills the shared table with the new language.
    for (int i = 0; i < 5; ++i)
        oldNames[i] = mouseButtonNames[i];
    SetMouseButtonNames(index);
    {
        // A changed row text emits itemChanged, which would mark the steps as edited by a mere
        // change of language.
        const QSignalBlocker block(listWidgetKey);
        for (int row = 0; row < listWidgetKey->count(); ++row) {
            QListWidgetItem *item = listWidgetKey->item(row);
            for (int i = 0; i < 5; ++i) {
                // Empty old names are skipped, or they would match a blank row. The break stops a
                // row from being renamed twice when its new name equals another button's old one.
                if (!oldNames[i].isEmpty() && item->text() == oldNames[i]) {
                    item->setText(mouseButtonNames[i]);
                    break;
                }
            }
        }
    }

    ui->label->setText(macroText("MacroList"));
    ui->label_2->setText(macroText("KeyList"));
    ui->NewHong->setText(macroText("NewMacro"));
    ui->NewHong->setToolTip(QString());
    ui->DeleteHong->setText(macroText("Delete"));
    ui->DeleteKey->setText(macroText("Delete"));
    ui->Amend->setText(macroText("Modify"));
    ui->StartRecord->setText(macroText("StartRecord"));
    ui->StopRecord->setText(macroText("StopRecord"));
    ui->AutoInsertDelayLabel->setText(macroText("AutoDelay"));
    ui->DefaultDelay->setText(macroText("DefaultDelay"));
    ui->ReUntilLooseLabel->setText(macroText("UntilThisReleased"));
    ui->ReUntilClickLabel->setText(macroText("UntilAnyPressed"));
    ui->ReUntilLabel->setText(macroText("UntilThisPressed"));
    ui->ReNumber->setText(macroText("CycleTimes"));
    ui->label_3->setText(macroText("InsertEvent"));
    // The rows match the indexes in on_ChooseEvent_activated: 1 press, 2 release, 3 delay, 4 to 8
    // mouse buttons. The table's keys 0 and 1 therefore land in rows 1 and 2.
    ui->ChooseEvent->setItemText(1, option("0"));
    ui->ChooseEvent->setItemText(2, option("1"));
    ui->ChooseEvent->setItemText(3, macroText("Delay"));
    for (int i = 0; i < 5; ++i)
        ui->ChooseEvent->setItemText(4 + i, mouseButtonNames[i]);
    ui->Save->setText(languageText(LanguageTables::common, QStringLiteral("Save"), index));
    // Put before the macro's name in SigDeleteMacroButton, so that text depends on the current
    // language.
    deletedPrefix = macroText("MacroSeond");
    // Kept as members because the context menu is built anew each time it opens.
    menuNew = macroText("NewMacro");
    menuDelete = macroText("Delete");
    menuExport = macroText("MacroExport");
    menuRename = macroText("Rename");
    menuImport = macroText("MacroImport");
}

void Macro::StopHook()
{
    hook.Uninstall();
}

void Macro::SetRecordingLook(bool recording)
{
    // The macro list is among them, so the recorded steps cannot end up under another macro. The
    // delay choice is also fixed until the recording ends.
    for (QWidget *w : std::initializer_list<QWidget *> { ui->AutoInsertDelay, ui->DefaultDelay, ReUntilLoose,
             ReUntilClick, ReUntil, ReNumber, ui->ChooseEvent, ui->DelayTime, NumberEdit, listWidgetHong })
        w->setEnabled(!recording);
    ui->StartRecord->setVisible(!recording);
    ui->StopRecord->setVisible(recording);
}

void Macro::SlotSetMacroPage()
{
    // Puts the page back to idle, ending a running recording without saving it. The value 1
    // announces the end of a recording and 0 its start.
    emit PostMsg::Instance()->SigStartRecord(1);
    StopHook();
    SetRecordingLook(false);
    macroRecording = false;
    recordedStepCount = 0;
    lastRecordedKey = -1;
    SetSaveActive(false);
}

// Empty when no macro is selected.
QString Macro::currentMacroName() const
{
    const QListWidgetItem *item = listWidgetHong->currentItem();
    return item ? item->text() : QString();
}

void Macro::ListMacroFiles()
{
    for (const QString &name : MacroFolder::listMacroNames())
        listWidgetHong->addItem(name);
}

// Row order is step order. Type 0 becomes a press and any other type a release; a delay row also
// has type 0 and is known by its text.
MacroSteps Macro::StepsFromList() const
{
    MacroSteps steps;
    for (int row = 0; row < listWidgetKey->count(); ++row) {
        const QListWidgetItem *item = listWidgetKey->item(row);
        steps.append({ item->text(), item->type() == 0 ? MacroStep::Press : MacroStep::Release });
    }
    return steps;
}

// The type is fixed when the item is made, so later edits can change a step's text but not turn a
// press into a release. The item belongs to no list yet: the caller has to insert it or delete it.
QListWidgetItem *Macro::MakeStepItem(const MacroStep &step) const
{
    const MacroExportFile::StepKind kind = MacroExportFile::kindOf(step);
    const int type = kind == MacroExportFile::StepKind::Release ? 1 : 0;
    return new QListWidgetItem(
        QIcon(pictureDir + MacroExportFile::pictureName(kind)), step.text, nullptr, type);
}

QListWidgetItem *Macro::stepItem(const QString &text, int type) const
{
    return MakeStepItem({ text, type });
}

void Macro::insertStep(int row, QListWidgetItem *item)
{
    // A row beyond the end means the end.
    listWidgetKey->insertItem(qBound(0, row, listWidgetKey->count()), item);
}

void Macro::LoadMacroFile()
{
    // The rows are cleared before the file is read, so a file that cannot be loaded leaves an
    // empty list. With no macro selected only the unblocking at the end is done.
    if (listWidgetHong->currentRow() >= 0) {
        listWidgetKey->clear();
        if (const std::optional<MacroFile::Contents> contents
            = MacroFile::load(currentMacroName(), MacroFolder::path())) {
            // A file without a first line (not saved yet) leaves the options as they are.
            if (contents->repeatMode) {
                // One number holds both kinds of mode: the three Until constants select their box,
                // and any other number is the repeat count. CurrentRepeatMode does the reverse.
                const int mode = *contents->repeatMode;
                if (mode == MacroFile::UntilReleased) {
                    ReUntilLoose->setChecked(true);
                } else if (mode == MacroFile::UntilAnyPressed) {
                    ReUntilClick->setChecked(true);
                } else if (mode == MacroFile::UntilThisPressed) {
                    ReUntil->setChecked(true);
                } else {
                    ReNumber->setChecked(true);
                    NumberEdit->setValue(mode);
                }
            }
            for (const MacroStep &step : contents->steps)
                listWidgetKey->addItem(MakeStepItem(step));
        }
    }
    // The caller blocked these while it selected the macro.
    repeatGroup->blockSignals(false);
    NumberEdit->blockSignals(false);
}

bool Macro::CreateMacroFile()
{
    return MacroFile::create(currentMacroName(), MacroFolder::path());
}

bool Macro::SaveMacroFile(const QString &firstLine)
{
    return SaveMacroFile(firstLine, StepsFromList());
}

bool Macro::SaveMacroFile(const QString &firstLine, const MacroSteps &steps)
{
    if (listWidgetHong->currentRow() < 0)
        return false;
    return MacroFile::save(currentMacroName(), firstLine, steps, MacroFolder::path());
}

bool Macro::StoreDeviceMacroFile(const QString &name)
{
    return MacroFile::appendSteps(name, StepsFromList(), MacroFolder::path());
}

bool Macro::RenameMacroFile(const QString &oldName, const QString &newName)
{
    return MacroFile::rename(oldName, newName, MacroFolder::path());
}

// Gives the number that LoadMacroFile reads back: one of the Until constants, or else the count,
// so 5 in NumberEdit is stored as 5.
int Macro::CurrentRepeatMode() const
{
    if (ReUntilLoose->isChecked())
        return MacroFile::UntilReleased;
    if (ReUntilClick->isChecked())
        return MacroFile::UntilAnyPressed;
    if (ReUntil->isChecked())
        return MacroFile::UntilThisPressed;
    return NumberEdit->value();
}

void Macro::ShowMacroNotice(const QString &text)
{
    SameMacro notice;
    // A null text keeps the dialog's own message, which callers use when the name is already
    // taken.
    if (!text.isNull())
        notice.SetMessageText(text);
    // Placed as the page places its notices: as if 110 high, shifted left and up.
    placeDialogOver(&notice, this, NoticeDx, NoticeDy, QSize(300, 110));
    runModal(&notice);
}

bool Macro::AcceptNewMacroName(const QString &name, const QString &renaming)
{
    if (!MacroFolder::isValidMacroName(name)) {
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogInvalidMacroName")));
        return false;
    }
    // Any file of the name, listed or not and in any case, stays untouched.
    bool listed = name == renaming;
    // MatchFixedString ignores case. Renaming fire to Fire finds its own row, which is passed
    // over, but a second macro listed as FIRE refuses the name. On a rename, the unchanged name
    // was already refused by the start value.
    for (const QListWidgetItem *item : listWidgetHong->findItems(name, Qt::MatchFixedString))
        listed = listed || renaming.isEmpty() || item->text() != renaming;
    if (listed || MacroFolder::macroFileExists(name, MacroFolder::path(), renaming)) {
        ShowMacroNotice(QString());
        return false;
    }
    return true;
}

// ---- Recording ----

void Macro::on_StartRecord_clicked()
{
    // The recorded rows need a macro to belong to, and the append methods drop them without one.
    if (listWidgetHong->currentRow() < 0) {
        ShowExeIsRun(true);
        return;
    }
    SetRecordingLook(true);
    emit PostMsg::Instance()->SigStartRecord(0);
    recordedStepCount = 0;
    // Clearing the list and inserting rows do not emit itemChanged, so the flag has to be set by
    // hand.
    stepsChanged = true;
    hook.Install();
    macroRecording = true;
    // Keeps a delay from being placed before the first key.
    firstEvent = true;
    // A key left over from an earlier recording would make its first press here look like key
    // repeat and be dropped.
    heldKeys.clear();
    listWidgetKey->clear();
    lastRecordedKey = -1;
}

void Macro::on_StopRecord_clicked()
{
    SetRecordingLook(false);
    emit PostMsg::Instance()->SigStartRecord(1);
    StopHook();
    recordedStepCount = 0;
    macroRecording = false;
    // The recorded steps are so far only in the list; Save writes them to the file.
    SetSaveActive(true);
    lastRecordedKey = -1;
}

void Macro::UpdateCapslockTip(int keyCode, bool downOrUp, bool /*aotu*/)
{
    if (!macroRecording) {
        recordTimer.start();
        return;
    }
    // A press of a key held since Start is the key repeating; a real second press
    // follows a release and is taken.
    if (downOrUp) {
        if (heldKeys.contains(keyCode))
            return;
        heldKeys.insert(keyCode);
        lastRecordedKey = keyCode;
    } else {
        heldKeys.remove(keyCode);
        lastRecordedKey = keyCode == lastRecordedKey ? 0 : keyCode;
    }

    // The first event starts the clock. Each later event first appends the time since the one
    // before: a press and a release 80 ms later give press, 80ms, release.
    if (firstEvent) {
        recordTimer.start();
        firstEvent = false;
    } else {
        // With the default delay chosen, the value from the box stands in for the measured time.
        const qint64 delay
            = ui->AutoInsertDelay->isChecked() ? recordTimer.elapsed() : ui->DelayTime->value();
        AppendDelayStep(double(delay));
        // Restarted so that the next delay counts from this event and not from the start.
        recordTimer.start();
    }

    // A key without a name gets no row, but its delay may already be in the list. Setting
    // firstEvent makes the next event add no delay, so two delays do not follow each other.
    const std::optional<QString> name = VirtualKeyToKeyName(keyCode);
    if (!name) {
        firstEvent = true;
        return;
    }
    // Presses and releases both count towards the limit, delays do not.
    ++recordedStepCount;
    AppendKeyStep(*name, downOrUp);

    // The hook goes before the notice opens, so keys pressed in the dialog are not recorded. The
    // page keeps its recording look until Stop is clicked, and that click also enables Save.
    if (recordedStepCount == MaxKeySteps) {
        macroRecording = false;
        recordedStepCount = 0;
        StopHook();
        KeyNumberLimit notice;
        placePageDialog(&notice, NoticeDx, NoticeDy);
        runModal(&notice);
    }
}

void Macro::AppendKeyStep(const QString &name, bool down)
{
    if (listWidgetHong->currentRow() < 0)
        return;
    const int n = listWidgetKey->count();
    listWidgetKey->insertItem(n, stepItem(name, down ? MacroStep::Press : MacroStep::Release));
    listWidgetKey->setCurrentRow(n);
}

void Macro::AppendDelayStep(double ms)
{
    if (listWidgetHong->currentRow() < 0)
        return;
    const int n = listWidgetKey->count();
    listWidgetKey->insertItem(n, stepItem(delayText(ms), MacroStep::Press));
    // Leaves the row before the delay current; the key step that normally follows moves the
    // selection to itself.
    listWidgetKey->setCurrentRow(n - 1);
}

// ---- Step editing ----

void Macro::InsertKeyStep(const QString &name, bool down)
{
    // Keeps keys and delays alternating. With A press, 10ms, A release and row 0 or 1 selected,
    // the key goes to row 2 and its delay to row 3, before the release. With the last row
    // selected, the delay goes to row 3 and the key to row 4.
    const int n = listWidgetKey->count();
    const int r = listWidgetKey->currentRow();
    int keyRow;
    int delayRow;
    if (r == 0) {
        keyRow = 2;
        delayRow = 3;
    } else if (r < 0) {
        keyRow = n;
        delayRow = n + 1;
    } else if (r == n - 1) {
        delayRow = n;
        keyRow = n + 1;
    } else if (isDelay(listWidgetKey->item(r))) {
        keyRow = r + 1;
        delayRow = r + 2;
    } else {
        // A key in the middle has its delay in the next row, so the new key goes behind that
        // delay.
        keyRow = r + 2;
        delayRow = r + 3;
    }
    QListWidgetItem *key = stepItem(name, down ? MacroStep::Press : MacroStep::Release);
    QListWidgetItem *delay = stepItem(QStringLiteral("10ms"), MacroStep::Press);
    // The lower row goes in first, because the higher number already counts it.
    if (keyRow < delayRow) {
        insertStep(keyRow, key);
        insertStep(delayRow, delay);
    } else {
        insertStep(delayRow, delay);
        insertStep(keyRow, key);
    }
}

void Macro::InsertKeyClick(const QString &name)
{
    const int n = listWidgetKey->count();
    const int r = listWidgetKey->currentRow();
    // Each call makes a new item, since an item can stand in a list just once.
    auto press = [&] { return stepItem(name, MacroStep::Press); };
    auto release = [&] { return stepItem(name, MacroStep::Release); };
    auto delay = [&] { return stepItem(QStringLiteral("10ms"), MacroStep::Press); };
    QList<QListWidgetItem *> rows;
    int first;
    // Skips the first key and the delay behind it; the closing delay parts the click from the next
    // key.
    if (r == 0) {
        first = 2;
        rows = { press(), delay(), release(), delay() };
    } else if (r < 0 && n == 0) {
        first = 0;
        rows = { press(), delay(), release() };
    } else if (r < 0 || r == n - 1) {
        // At the end the leading delay parts the click from the last row, and none is needed after
        // it. An empty list, handled above, needs neither.
        first = n;
        rows = { delay(), press(), delay(), release() };
    } else if (isDelay(listWidgetKey->item(r))) {
        // The selected delay already parts the click from the key above, so the new delay goes
        // behind it: A press, 10ms, A release with row 1 selected becomes A press, 10ms, click
        // press, 10ms, click release, 10ms, A release.
        first = r + 1;
        rows = { press(), delay(), release(), delay() };
    } else {
        first = r + 1;
        rows = { delay(), press(), delay(), release() };
    }
    for (int i = 0; i < rows.size(); ++i)
        insertStep(first + i, rows.at(i));
}

void Macro::InsertDelayStep(double ms)
{
    const int r = listWidgetKey->currentRow();
    QListWidgetItem *item = stepItem(delayText(ms), MacroStep::Press);
    if (r < 0) {
        listWidgetKey->addItem(item);
        return;
    }
    // No delay is put before the first step. The item is in no list yet, so it has to be deleted
    // here.
    if (r == 0) {
        delete item;
        return;
    }
    // takeItem hands the old row to the caller, so it must be deleted.
    auto replace = [this, item](int row) {
        delete listWidgetKey->takeItem(row);
        listWidgetKey->insertItem(row, item);
        listWidgetKey->setCurrentRow(row);
    };
    if (isDelay(listWidgetKey->item(r))) {
        replace(r);
    } else if (isDelay(listWidgetKey->item(r - 1))) {
        // The delay above a selected key is replaced, not doubled: in A, 10ms, B with B selected,
        // a delay of 50 gives A, 50ms, B.
        replace(r - 1);
    } else {
        listWidgetKey->insertItem(r, item);
        listWidgetKey->setCurrentRow(r);
    }
}

void Macro::on_ChooseEvent_activated(int index)
{
    // activated comes with each choice by the user, even of the entry already shown, so the same
    // event can be inserted several times.
    const bool macroSelected = listWidgetHong->currentRow() >= 0;
    auto edited = [this] {
        // Inserted rows emit no itemChanged, so the steps are marked here.
        stepsChanged = true;
        SetSaveActive(true);
    };
    if (index == 1 || index == 2) {
        addKey dialog;
        placePageDialog(&dialog, EntryDx, EntryDy);
        if (runModal(&dialog) == QDialog::Accepted && dialog.accepted && macroSelected) {
            InsertKeyStep(dialog.keyName, index == 1);
            edited();
        }
    } else if (index == 3) {
        AddDelayTime dialog;
        placePageDialog(&dialog, EntryDx, EntryDy);
        runModal(&dialog);
        // A delay is placed relative to a step, so unlike a key it needs a selected row.
        if (dialog.accepted && macroSelected && listWidgetKey->currentRow() >= 0) {
            InsertDelayStep(dialog.delayTime);
            edited();
        }
    } else if (index >= 4 && index <= 8 && macroSelected) {
        InsertKeyClick(mouseButtonNames[index - 4]);
        edited();
    }
}

void Macro::on_Amend_clicked()
{
    if (RefuseWhileRecording())
        return;
    QListWidgetItem *item = listWidgetKey->currentItem();
    if (!item)
        return;
    if (isDelay(item)) {
        AddDelayTime dialog;
        placePageDialog(&dialog, EntryDx, EntryDy);
        runModal(&dialog);
        if (dialog.accepted) {
            // The new text emits itemChanged, whose slot marks the steps; here only the Save
            // button is left to enable.
            item->setText(QString::number(dialog.delayTime) + QStringLiteral("ms"));
            SetSaveActive(true);
        }
        return;
    }
    addKey dialog;
    placePageDialog(&dialog, EntryDx, EntryDy);
    if (runModal(&dialog) == QDialog::Accepted && dialog.accepted) {
        // Only the name changes: the picture and the press or release type stay with the row.
        item->setText(dialog.keyName);
        SetSaveActive(true);
    }
}

void Macro::on_DeleteKey_clicked()
{
    if (RefuseWhileRecording())
        return;
    if (listWidgetHong->currentRow() < 0)
        return;
    const int n = listWidgetKey->count();
    // Three rows are no more than one press, delay and release, so the list is emptied as a whole.
    if (n <= 3) {
        listWidgetKey->clear();
        stepsChanged = true;
        SetSaveActive(true);
        return;
    }
    const int r = listWidgetKey->currentRow();
    if (r < 0 || !listWidgetKey->currentItem())
        return;
    int first;
    int count = 2;
    // A key goes together with one delay, so that no two keys or delays are left side by side. In
    // A, 10ms, B, 10ms, C, deleting row 2 or row 3 removes both and leaves A, 10ms, C; deleting
    // row 4 removes rows 3 and 4.
    if (r == n - 1) {
        first = n - 2;
    } else if (isDelay(listWidgetKey->item(r))) {
        // A delay takes the key above it along; in row 0 there is none, so it goes alone.
        first = r == 0 ? 0 : r - 1;
        count = r == 0 ? 1 : 2;
    } else {
        first = r;
    }
    // The same row is taken each time, because the rows below move up.
    for (int i = 0; i < count; ++i)
        delete listWidgetKey->takeItem(first);
    // Keeps the selection at the gap, or on the last row when the end was removed.
    listWidgetKey->setCurrentRow(qMin(first, listWidgetKey->count() - 1));
    stepsChanged = true;
    SetSaveActive(true);
}

void Macro::on_DelayTime_valueChanged(int arg1)
{
    // Setting the limit runs this slot again with 65535; that call sets the value the box already
    // has, which emits nothing, and so the calls end.
    if (arg1 > MaxDelayMs - 1)
        ui->DelayTime->setValue(MaxDelayMs);
}

void Macro::on_NumberEdit_valueChanged(int /*arg1*/)
{
    modeChanged = true;
    SetSaveActive(true);
}

void Macro::on_listWidgetKey_itemChanged(QListWidgetItem * /*item*/)
{
    // Comes from changed texts, not from added or removed rows; code that adds or removes steps
    // sets the flag itself.
    stepsChanged = true;
}

void Macro::on_Save_clicked()
{
    if (RefuseWhileRecording())
        return;
    SetSaveActive(false);
    if (!listWidgetHong->currentItem())
        return;
    const QString name = currentMacroName();
    // Read once, so the file and the count below are based on the same steps.
    const MacroSteps steps = StepsFromList();
    if (!SaveMacroFile(QString::number(CurrentRepeatMode()), steps)) {
        // The old file stays; the edits stay marked for the next save.
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroFileFailed")));
        SetSaveActive(true);
        return;
    }
    // Counted like the recording limit: a click is two steps, its delays none.
    int keySteps = 0;
    for (const MacroStep &step : steps)
        keySteps += step.isDelay() ? 0 : 1;
    if (keySteps > MaxKeySteps) {
        // The file keeps every step; the mouse gets the first 70.
        KeyNumberLimit notice;
        placePageDialog(&notice, NoticeDx, NoticeDy);
        runModal(&notice);
    }
    // Announced only after the file is written, because SlotMacroDownLoadData builds the key's
    // record from the file. The value 0 stands for changed steps, 1 for a changed repeat mode.
    if (stepsChanged) {
        stepsChanged = false;
        emit PostMsg::Instance()->SigUpDataMacro(name, 0);
    }
    if (modeChanged) {
        modeChanged = false;
        emit PostMsg::Instance()->SigUpDataMacro(name, 1);
    }
}

void Macro::keyPressEvent(QKeyEvent *event)
{
    // Accepted here, these two keys do not travel on to the parent widget.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F12) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Macro::mousePressEvent(QMouseEvent *event)
{
    // Drops double clicks, which Qt's default handler also sends here.
    if (event->type() != QEvent::MouseButtonPress)
        return;
    const QPoint pos = event->pos();
    // The boxes may lie inside other containers, so the position is first mapped into the
    // coordinates of each box's parent, which geometry() uses.
    if (ui->DelayTime->geometry().contains(ui->DelayTime->parentWidget()->mapFrom(this, pos))
        || NumberEdit->geometry().contains(NumberEdit->parentWidget()->mapFrom(this, pos)))
        return;
    ui->DelayTime->clearFocus();
    NumberEdit->clearFocus();
    setFocus(Qt::OtherFocusReason);
}

// ---- Macro list ----

void Macro::on_listWidgetHong_clicked(QModelIndex /*index*/)
{
    // Reloads the clicked macro from its file, so unsaved edits in the list are dropped. The
    // signals are blocked so that showing the stored mode does not count as an edit; LoadMacroFile
    // unblocks them.
    SetSaveActive(false);
    listWidgetKey->clear();
    repeatGroup->blockSignals(true);
    NumberEdit->blockSignals(true);
    LoadMacroFile();
}

void Macro::on_NewHong_clicked()
{
    if (RefuseWhileRecording())
        return;
    QuestionDialog dialog;
    // The rename dialog's question: the new macro needs a name too.
    dialog.SetQuestionText(1);
    placePageDialog(&dialog, NoticeDx, NoticeDy);
    runModal(&dialog);
    const QString name = dialog.enteredName;
    // No entered name means that nothing is created.
    if (name.isEmpty() || !AcceptNewMacroName(name))
        return;
    // The file comes before the row, so a failure leaves no entry without a file.
    if (!MacroFile::create(name, MacroFolder::path())) {
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroFileFailed")));
        return;
    }
    listWidgetHong->addItem(name);
    // Selecting by code does not run the clicked slot, so nothing is loaded and the old steps are
    // cleared by hand.
    listWidgetHong->setCurrentRow(listWidgetHong->count() - 1);
    listWidgetKey->clear();
    ReNumber->setChecked(true);
    NumberEdit->setValue(1);
}

void Macro::on_DeleteHong_clicked()
{
    if (RefuseWhileRecording())
        return;
    QListWidgetItem *item = listWidgetHong->currentItem();
    if (!item)
        return;
    DeleteConfirm confirm;
    placePageDialog(&confirm, NoticeDx, NoticeDy);
    runModal(&confirm);
    if (!confirm.confirmed)
        return;
    const QString name = item->text();
    // The mouse lets go of the macro first. While a record still holds it (the mouse
    // away, a refused write) the macro stays whole, or the next read would bring its
    // file back; the writers have told the user.
    emit PostMsg::Instance()->SigDeleteMacroButton(deletedPrefix + name);
    // Reads the records right after the signal, which requires the listeners to have finished by
    // the time emit returns; with a queued connection this would still see the old records.
    if (!MacroFile::keysHolding(SettingsImage::snapshot(), name).isEmpty())
        return;
    if (!MacroFile::remove(name, MacroFolder::path())) {
        // The keys have let go; the file stays a macro bound to none.
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroDeleteFailed")));
        return;
    }
    delete listWidgetHong->takeItem(listWidgetHong->row(item));
    listWidgetKey->clear();
    // With the steps cleared no macro may stay selected, or the empty list could be saved under
    // the neighbouring one.
    listWidgetHong->setCurrentRow(-1);
}

void Macro::RenameMacro()
{
    QListWidgetItem *item = listWidgetHong->currentItem();
    if (!item)
        return;
    QuestionDialog dialog;
    dialog.SetQuestionText(1);
    placePageDialog(&dialog, NoticeDx, NoticeDy);
    runModal(&dialog);
    const QString newName = dialog.enteredName;
    const QString oldName = item->text();
    if (newName.isEmpty() || !AcceptNewMacroName(newName, oldName))
        return;
    // The keys take the new name first; while any record keeps the old one (the mouse
    // away, a refused write) the file keeps it too, and the writers have told the user.
    const bool bound = !MacroFile::keysHolding(SettingsImage::snapshot(), oldName).isEmpty();
    // bound is read before this signal, as afterwards the records no longer show whether a key
    // held the old name. The undo below needs to know.
    emit PostMsg::Instance()->SigMacroRename(oldName, newName);
    if (!MacroFile::keysHolding(SettingsImage::snapshot(), oldName).isEmpty())
        return;
    if (!RenameMacroFile(oldName, newName)) {
        // The macro keeps its name, and the keys go back to it.
        if (bound)
            emit PostMsg::Instance()->SigMacroRename(newName, oldName);
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroRenameFailed")));
        return;
    }
    item->setText(newName);
}

void Macro::CreateMewMacro()
{
    on_NewHong_clicked();
}

void Macro::DeleteMacro()
{
    on_DeleteHong_clicked();
}

void Macro::on_listWidgetHong_customContextMenuRequested(QPoint pos)
{
    QMenu menu(this);
    menu.setStyleSheet(ComboBoxSkin::menuStyleSheet());
    auto add = [this, &menu](const QString &text, void (Macro::*slot)()) {
        QAction *action = menu.addAction(text);
        action->setFont(listWidgetHong->font());
        connect(action, &QAction::triggered, this, slot);
    };
    // On a row the menu offers export, rename and delete, beside the rows new and import. The
    // actions work on the list's current row, not on the row looked up here.
    if (listWidgetHong->itemAt(pos)) {
        add(menuExport, &Macro::ExPortMacro);
        add(menuRename, &Macro::RenameMacro);
        add(menuDelete, &Macro::DeleteMacro);
    } else {
        add(menuNew, &Macro::CreateMewMacro);
        add(menuImport, &Macro::InPortMacro);
    }
    menu.exec(QCursor::pos());
}

// ---- Device ----

void Macro::SlotMacroDownLoadData(QString MacroName, int index)
{
    // The name may carry zero characters, which would keep it from matching the macro's file name.
    const QString name = MacroName.remove(QChar(0));
    if (!uiInputEnabled || index < 0 || index >= FlashDataMap::KeyCount)
        return;
    // The saved file, not the list on screen: binding a key and saving a macro give
    // the same record, whatever is selected meanwhile.
    const std::optional<MacroFile::Contents> contents = MacroFile::load(name, MacroFolder::path());
    if (!contents)
        return;
    const MacroRecord record = MacroFile::recordFromSteps(name, contents->steps);
    // The key's present function is read back and sent along with the new macro record.
    const KeyFunction function = SettingsImage::snapshot().keyFunction[index];
    SetFlashKeyMacro(index, function, record);
}

void Macro::SlotButtonToMacro(FlashDataMap DataMap, int KeyNumer)
{
    if (KeyNumer < 0 || KeyNumer >= FlashDataMap::KeyCount)
        return;
    const MacroRecord &record = DataMap.macro[KeyNumer];
    const QString name = MacroFolder::nameFromField(record.name, MacroRecord::MaxNameBytes);
    // The device's name becomes a path only once it passes the name rule. The key page
    // has given a macro without a file its file; this page lists it, and shows it again
    // when it is on screen without unsaved edits.
    if (MacroFolder::isValidMacroName(name) && QFileInfo(MacroFolder::filePath(name)).isFile()
        && !QFileInfo(MacroFolder::filePath(name)).isSymLink()) {
        if (listWidgetHong->findItems(name, Qt::MatchExactly).isEmpty()) {
            const int current = listWidgetHong->currentRow();
            // Inserted below the selected row, so the selected macro keeps its row number.
            listWidgetHong->insertItem(current < 0 ? listWidgetHong->count() : current + 1, name);
        }
        // An enabled Save button means unsaved edits, which a reload would wipe out.
        if (currentMacroName() == name && !ui->Save->isEnabled()) {
            const QSignalBlocker blockGroup(repeatGroup);
            const QSignalBlocker blockCount(NumberEdit);
            LoadMacroFile();
        }
    }
    // Sent for each valid key number, even when the name was rejected or has no file.
    emit PostMsg::Instance()->SigAddMacroButton();
}

void Macro::ExPortMacro()
{
    if (listWidgetHong->currentRow() < 0)
        return;
    const QString path = chooseSaveFileName(
        this, QStringLiteral("FileSave"), QDir::homePath(), QStringLiteral("File(*.ini)"));
    if (path.isEmpty())
        return;
    // Exports the steps and mode on screen, so unsaved edits are included.
    if (!MacroExportFile::write(path, currentMacroName(), CurrentRepeatMode(), StepsFromList()))
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroFileFailed")));
}

void Macro::InPortMacro()
{
    const QString path = chooseOpenFileName(
        this, QStringLiteral("SelectFile"), QDir::homePath(), QStringLiteral("File(*.ini)"));
    if (path.isEmpty())
        return;
    // The names on show go along, so the import can compare them with the new name as well as the
    // folder.
    QStringList listed;
    for (int row = 0; row < listWidgetHong->count(); ++row)
        listed.append(listWidgetHong->item(row)->text());
    const MacroExportFile::ImportResult result
        = MacroExportFile::importFile(path, MacroFolder::path(), listed);
    switch (result.status) {
    case MacroExportFile::ImportStatus::Imported:
        break;
    case MacroExportFile::ImportStatus::NameExists:
        ShowMacroNotice(QString());
        return;
    case MacroExportFile::ImportStatus::InvalidName:
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogInvalidMacroName")));
        return;
    case MacroExportFile::ImportStatus::Damaged:
    case MacroExportFile::ImportStatus::WriteFailed:
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroFileFailed")));
        return;
    // These two results end the import without a notice.
    case MacroExportFile::ImportStatus::Unreadable:
    case MacroExportFile::ImportStatus::NotMacroFile:
        return;
    }
    // The repeat options stay: they show the imported mode when the macro is next selected.
    listWidgetHong->addItem(result.name);
    // The clicked slot does not run for a row selected by code, so the imported steps are put into
    // the list below.
    listWidgetHong->setCurrentRow(listWidgetHong->count() - 1);
    listWidgetKey->clear();
    for (const MacroStep &step : result.steps)
        listWidgetKey->addItem(MakeStepItem(step));
}
