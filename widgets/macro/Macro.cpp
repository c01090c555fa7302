#include "widgets/macro/Macro.h"
#include "ui_Macro.h"

#include "core/codecs/MacroKeyNames.h"
#include "core/devicelink/MacroFileCommands.h"
#include "core/devicelink/MacroTransfer.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFolder.h"
#include "core/platform/AppPaths.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/PictureFile.h"
#include "io/WholeFile.h"
#include "widgets/common/ComboBoxSkin.h"
#include "widgets/common/DialogPlacement.h"
#include "widgets/common/DialogScope.h"
#include "widgets/dialogs/DeleteConfirm.h"
#include "widgets/dialogs/ExeIsRun.h"
#include "widgets/dialogs/ExportFileName.h"
#include "widgets/dialogs/KeyNumberLimit.h"
#include "widgets/dialogs/SameMacro.h"
#include "widgets/dialogs/UpDateWarning.h"
#include "widgets/macro/AddDelayTime.h"
#include "widgets/macro/MacroSkin.h"
#include "widgets/macro/MacroStepList.h"
#include "widgets/macro/QuestionDialog.h"
#include "widgets/macro/addKey.h"
#include "widgets/platform/DialogSeam.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

namespace
{
// Offsets of the page's notices and of its two entry dialogs from the page's centre.
constexpr int NoticeDx = -100;
constexpr int NoticeDy = -50;
constexpr int EntryDx = -50;
constexpr int EntryDy = -70;
constexpr int MaxDelayMs = 65535;

// Start and Stop recording stand in one place, each shown while the other is hidden: the
// second click of a double click would undo the first, and a Stop undone so starts a
// recording that wipes the steps just recorded. That click does nothing.
class SecondClickIgnored : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        // The press before it put the button down; up again, the release clicks nothing.
        if (auto *button = qobject_cast<QAbstractButton *>(watched))
            button->setDown(false);
        return true;
    }
};
} // namespace

Macro::Macro(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Macro)
    , pictureDir(PictureFile::skinFolder() + QStringLiteral("/Macro/"))
{
    ui->setupUi(this);
    stepList = std::make_unique<MacroStepList>(ui->listWidgetKey, pictureDir);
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

    PostMsg::Connect(
        SIGNAL(SigButtonToMacro(FlashDataMap, int)), this, SLOT(SlotButtonToMacro(FlashDataMap, int)));
    PostMsg::Connect(
        SIGNAL(SigMacroDownLoadData(QString, int)), this, SLOT(SlotMacroDownLoadData(QString, int)));
    PostMsg::Connect(SIGNAL(SigSetMacroPage()), this, SLOT(SlotSetMacroPage()));
    // The window goes back to the list also without the back arrow (the device pulled
    // out): a recording ends then too, or it would hold the keyboard and the next
    // device's page buttons.
    PostMsg::Connect(SIGNAL(SigMainPageChange()), this, SLOT(SlotSetMacroPage()));

    MacroSkin::apply(ui, pictureDir);
    WholeFile::makeFolder(MacroFolder::path(), AppDataDir());
    ListMacroFiles();

    delayGroup = new QButtonGroup(this);
    delayGroup->setExclusive(true);
    delayGroup->addButton(ui->AutoInsertDelay);
    delayGroup->addButton(ui->DefaultDelay);
    repeatGroup = new QButtonGroup(this);
    repeatGroup->setExclusive(true);
    for (QCheckBox *box : { ReUntilLoose, ReUntilClick, ReNumber, ReUntil })
        repeatGroup->addButton(box);

    ui->StartRecord->setFocusPolicy(Qt::NoFocus);
    auto *secondClick = new SecondClickIgnored(this);
    ui->StartRecord->installEventFilter(secondClick);
    ui->StopRecord->installEventFilter(secondClick);
    ui->ChooseEvent->setMaxVisibleItems(5);
    ui->StopRecord->hide();
    ui->AutoInsertDelay->setChecked(true);

    // Whatever makes another macro current (a click, a press dragged off it, a right
    // click, the keyboard) shows that macro's file: Save and Export act on the current
    // macro and write the steps on show.
    connect(listWidgetHong, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        if (current)
            ShowCurrentMacro();
    });
    connect(repeatGroup, &QButtonGroup::idToggled, this, [this](int, bool) {
        saving.modeChanged = true;
        SetSaveActive(true);
    });
    SetSaveActive(false);

    recorder.hook().callback
        = [this](int keyCode, bool downOrUp, bool aotu) { UpdateCapslockTip(keyCode, downOrUp, aotu); };

    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
}

Macro::~Macro()
{
    recorder.stop();
    delete ui;
}

void Macro::SetSaveActive(bool active)
{
    ui->Save->setEnabled(active);
}

void Macro::placePageDialog(QDialog *dialog, int dx, int dy)
{
    placeDialogOver(dialog, this, dx, dy);
}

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

bool Macro::RefuseWhileRecording()
{
    if (!macroRecording)
        return false;
    ShowExeIsRun(false);
    return true;
}

bool Macro::RefuseWhileFolderLinked()
{
    const QString linked = MacroFolder::linkedFolder();
    if (linked.isEmpty())
        return false;
    TellFolderLink(linked);
    return true;
}

void Macro::TellFolderLink(const QString &linked)
{
    UpDateWarning notice(nullptr);
    notice.SetMacroFolderLinkText(linked);
    placePageDialog(&notice, NoticeDx, NoticeDy);
    runModal(&notice);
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
    for (int i = 0; i < 5; ++i)
        oldNames[i] = mouseButtonNames[i];
    SetMouseButtonNames(index);
    stepList->renameButtons(oldNames, mouseButtonNames);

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
    ui->ChooseEvent->setItemText(1, option("0"));
    ui->ChooseEvent->setItemText(2, option("1"));
    ui->ChooseEvent->setItemText(3, macroText("Delay"));
    for (int i = 0; i < 5; ++i)
        ui->ChooseEvent->setItemText(4 + i, mouseButtonNames[i]);
    ui->Save->setText(languageText(LanguageTables::common, QStringLiteral("Save"), index));
    deletedPrefix = macroText("MacroSeond");
    menuNew = macroText("NewMacro");
    menuDelete = macroText("Delete");
    menuExport = macroText("MacroExport");
    menuRename = macroText("Rename");
    menuImport = macroText("MacroImport");
}

void Macro::SetRecordingLook(bool recording)
{
    for (QWidget *w : std::initializer_list<QWidget *> { ui->AutoInsertDelay, ui->DefaultDelay, ReUntilLoose,
             ReUntilClick, ReUntil, ReNumber, ui->ChooseEvent, ui->DelayTime, NumberEdit, listWidgetHong })
        w->setEnabled(!recording);
    ui->StartRecord->setVisible(!recording);
    ui->StopRecord->setVisible(recording);
}

void Macro::SlotSetMacroPage()
{
    // Steps not saved yet, edited or recorded up to now, stay saveable: with Save off
    // they would pass for saved, and the next read of a key holding the macro would
    // show its file again in their place.
    const bool unsaved = ui->Save->isEnabled() || !ui->StopRecord->isHidden();
    emit PostMsg::Instance()->SigStartRecord(1);
    recorder.stop();
    SetRecordingLook(false);
    macroRecording = false;
    lastRecordedKey = -1;
    SetSaveActive(unsaved);
}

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

MacroSteps Macro::StepsFromList() const
{
    return stepList->steps();
}

QListWidgetItem *Macro::MakeStepItem(const MacroStep &step) const
{
    return stepList->makeItem(step);
}

bool Macro::LoadMacroFile()
{
    bool read = true;
    if (listWidgetHong->currentRow() >= 0) {
        listWidgetKey->clear();
        const std::optional<MacroFile::Contents> contents
            = MacroFile::load(currentMacroName(), MacroFolder::path());
        read = contents.has_value();
        if (contents) {
            // A file without a first line (not saved yet) leaves the options as they are.
            if (contents->repeatMode) {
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
    return read;
}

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
    if (!text.isNull())
        notice.SetMessageText(text);
    // Placed as the page places its notices: as if 110 high, shifted left and up.
    placeDialogOver(&notice, this, NoticeDx, NoticeDy, QSize(300, 110));
    runModal(&notice);
}

QStringList Macro::listedMacroNames() const
{
    QStringList listed;
    for (int row = 0; row < listWidgetHong->count(); ++row)
        listed.append(listWidgetHong->item(row)->text());
    return listed;
}

bool Macro::AcceptNewMacroName(const QString &name, const QString &renaming)
{
    switch (MacroFileCommands::checkNewName(name, listedMacroNames(), renaming)) {
    case MacroFileCommands::NameCheck::Accepted:
        return true;
    case MacroFileCommands::NameCheck::FolderLinked:
        TellFolderLink(MacroFolder::linkedFolder());
        return false;
    case MacroFileCommands::NameCheck::Invalid:
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogInvalidMacroName")));
        return false;
    case MacroFileCommands::NameCheck::Taken:
        ShowMacroNotice(QString());
        return false;
    }
    return false;
}

// ---- Recording ----

void Macro::on_StartRecord_clicked()
{
    if (listWidgetHong->currentRow() < 0) {
        ShowExeIsRun(true);
        return;
    }
    SetRecordingLook(true);
    emit PostMsg::Instance()->SigStartRecord(0);
    saving.stepsChanged = true;
    recorder.start();
    macroRecording = true;
    listWidgetKey->clear();
    lastRecordedKey = -1;
}

void Macro::on_StopRecord_clicked()
{
    SetRecordingLook(false);
    emit PostMsg::Instance()->SigStartRecord(1);
    recorder.stop();
    macroRecording = false;
    SetSaveActive(true);
    lastRecordedKey = -1;
}

void Macro::UpdateCapslockTip(int keyCode, bool downOrUp, bool /*aotu*/)
{
    if (!macroRecording) {
        recorder.restartClock();
        return;
    }
    const MacroRecorder::Take take
        = recorder.take(keyCode, downOrUp, ui->AutoInsertDelay->isChecked(), ui->DelayTime->value());
    if (take.repeat)
        return;
    lastRecordedKey = downOrUp ? keyCode : keyCode == lastRecordedKey ? 0 : keyCode;
    const bool macroSelected = listWidgetHong->currentRow() >= 0;
    if (take.delay && macroSelected)
        stepList->appendDelay(double(*take.delay));
    if (!take.name)
        return;
    if (macroSelected)
        stepList->appendKey(*take.name, downOrUp);

    if (take.full) {
        macroRecording = false;
        recorder.stop();
        KeyNumberLimit notice;
        placePageDialog(&notice, NoticeDx, NoticeDy);
        runModal(&notice);
    }
}

// ---- Step editing ----

void Macro::on_ChooseEvent_activated(int index)
{
    const bool macroSelected = listWidgetHong->currentRow() >= 0;
    auto edited = [this] {
        saving.stepsChanged = true;
        SetSaveActive(true);
    };
    if (index == 1 || index == 2) {
        addKey dialog;
        placePageDialog(&dialog, EntryDx, EntryDy);
        if (runModal(&dialog) == QDialog::Accepted && dialog.accepted && macroSelected) {
            stepList->insertKey(dialog.keyName, index == 1);
            edited();
        }
    } else if (index == 3) {
        AddDelayTime dialog;
        placePageDialog(&dialog, EntryDx, EntryDy);
        runModal(&dialog);
        if (dialog.accepted && macroSelected && listWidgetKey->currentRow() >= 0) {
            stepList->insertDelay(dialog.delayTime);
            edited();
        }
    } else if (index >= 4 && index <= 8 && macroSelected) {
        stepList->insertClick(mouseButtonNames[index - 4]);
        edited();
    }
}

void Macro::on_Amend_clicked()
{
    if (RefuseWhileRecording())
        return;
    const QListWidgetItem *chosen = listWidgetKey->currentItem();
    if (!chosen)
        return;
    const int row = listWidgetKey->currentRow();
    const MacroStep step { chosen->text(), chosen->type() };
    // The dialog runs the event loop, and a read of the mouse may show the macro's file
    // again meanwhile: the answer goes to the step it was asked for, while it stands.
    auto stepAsked = [this, row, step]() -> QListWidgetItem * {
        QListWidgetItem *item = listWidgetKey->item(row);
        return item && item->text() == step.text && item->type() == step.type ? item : nullptr;
    };
    if (step.isDelay()) {
        AddDelayTime dialog;
        placePageDialog(&dialog, EntryDx, EntryDy);
        runModal(&dialog);
        QListWidgetItem *item = stepAsked();
        if (dialog.accepted && item) {
            item->setText(QString::number(dialog.delayTime) + QStringLiteral("ms"));
            SetSaveActive(true);
        }
        return;
    }
    addKey dialog;
    placePageDialog(&dialog, EntryDx, EntryDy);
    if (runModal(&dialog) == QDialog::Accepted && dialog.accepted) {
        if (QListWidgetItem *item = stepAsked()) {
            item->setText(dialog.keyName);
            SetSaveActive(true);
        }
    }
}

void Macro::on_DeleteKey_clicked()
{
    if (RefuseWhileRecording())
        return;
    if (listWidgetHong->currentRow() < 0 || !stepList->deleteSelected())
        return;
    saving.stepsChanged = true;
    SetSaveActive(true);
}

void Macro::on_DelayTime_valueChanged(int arg1)
{
    if (arg1 > MaxDelayMs - 1)
        ui->DelayTime->setValue(MaxDelayMs);
}

void Macro::on_NumberEdit_valueChanged(int /*arg1*/)
{
    saving.modeChanged = true;
    SetSaveActive(true);
}

void Macro::on_listWidgetKey_itemChanged(QListWidgetItem * /*item*/)
{
    saving.stepsChanged = true;
}

MacroFile::Created Macro::CreateMacroFile()
{
    if (!listWidgetHong->currentItem())
        return MacroFile::Created::InvalidName;
    return MacroFileCommands::create(currentMacroName());
}

bool Macro::SaveMacroFile(const QString &firstLine)
{
    return listWidgetHong->currentItem()
        && MacroFile::save(currentMacroName(), firstLine, StepsFromList(), MacroFolder::path());
}

void Macro::on_Save_clicked()
{
    // Refused, the edits stay to be saved.
    if (RefuseWhileFolderLinked() || RefuseWhileRecording())
        return;
    SetSaveActive(false);
    if (!listWidgetHong->currentItem())
        return;
    const MacroSave::Outcome outcome = saving.save(
        currentMacroName(), CurrentRepeatMode(), StepsFromList(),
        [this](const QString &firstLine) { return SaveMacroFile(firstLine); },
        [this] {
            KeyNumberLimit notice;
            placePageDialog(&notice, NoticeDx, NoticeDy);
            runModal(&notice);
        });
    if (outcome == MacroSave::Outcome::FileFailed)
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroFileFailed")));
    if (outcome != MacroSave::Outcome::Saved)
        SetSaveActive(true);
}

void Macro::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QString linked = MacroFolder::linkedFolder();
    // The link may be the user's own setup: said once, not at every visit.
    if (linked == linkTold)
        return;
    linkTold = linked;
    if (linked.isEmpty())
        return;
    // From the event loop: the page paints before the notice's own loop runs.
    QTimer::singleShot(0, this, [this, linked] {
        if (isVisible())
            TellFolderLink(linked);
    });
}

void Macro::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F12) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Macro::mousePressEvent(QMouseEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return;
    const QPoint pos = event->pos();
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
    ShowCurrentMacro();
}

void Macro::ShowCurrentMacro()
{
    SetSaveActive(false);
    listWidgetKey->clear();
    repeatGroup->blockSignals(true);
    NumberEdit->blockSignals(true);
    if (LoadMacroFile()) {
        unreadableTold.clear();
        return;
    }
    // An empty step list alone would pass for a macro without steps. Told after the
    // handlers of the press or key that selected it, while the macro is still shown and
    // its file still unreadable; a click, which also makes it current, tells once.
    const QString name = currentMacroName();
    if (name == unreadableTold)
        return;
    unreadableTold = name;
    QTimer::singleShot(0, this, [this, name] {
        if (currentMacroName() != name || MacroFile::load(name, MacroFolder::path()))
            return;
        // Behind a link no file is read: that is why.
        if (!RefuseWhileFolderLinked())
            ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroFileFailed")));
    });
}

void Macro::on_NewHong_clicked()
{
    if (RefuseWhileFolderLinked() || RefuseWhileRecording())
        return;
    QuestionDialog dialog;
    // The rename dialog's question: the new macro needs a name too.
    dialog.SetQuestionText(1);
    placePageDialog(&dialog, NoticeDx, NoticeDy);
    runModal(&dialog);
    const QString name = dialog.enteredName;
    if (name.isEmpty() || !AcceptNewMacroName(name))
        return;
    {
        // The new macro's empty step list and options follow; a file that could not be
        // made takes its item away again, and the macro on show stays current.
        const QSignalBlocker block(listWidgetHong);
        const int shown = listWidgetHong->currentRow();
        listWidgetHong->addItem(name);
        listWidgetHong->setCurrentRow(listWidgetHong->count() - 1);
        const MacroFile::Created created = CreateMacroFile();
        if (created != MacroFile::Created::Made) {
            delete listWidgetHong->takeItem(listWidgetHong->count() - 1);
            listWidgetHong->setCurrentRow(shown);
            if (created == MacroFile::Created::FolderLinked)
                TellFolderLink(MacroFolder::linkedFolder());
            else if (created == MacroFile::Created::NameTaken)
                ShowMacroNotice(QString());
            else
                ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroFileFailed")));
            return;
        }
    }
    listWidgetKey->clear();
    ReNumber->setChecked(true);
    NumberEdit->setValue(1);
}

void Macro::on_DeleteHong_clicked()
{
    if (RefuseWhileFolderLinked() || RefuseWhileRecording())
        return;
    QListWidgetItem *item = listWidgetHong->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    if (RefuseWhileAnotherProfileHolds(name))
        return;
    // The keys that let go of the macro are those of the mouse and profile on show as the
    // question opens: asked of one profile and answered on another, the delete would
    // clear the other's keys and leave the first's, whose next read brings the file back.
    DeleteConfirm confirm;
    const DialogScope scope(&confirm);
    placePageDialog(&confirm, NoticeDx, NoticeDy);
    runModal(&confirm);
    if (!confirm.confirmed || !scope.holds())
        return;
    const MacroFileCommands::Result result = MacroFileCommands::remove(name, deletedPrefix + name);
    if (result == MacroFileCommands::Result::FolderLinked) {
        TellFolderLink(MacroFolder::linkedFolder());
        return;
    }
    if (result == MacroFileCommands::Result::StillHeld)
        return;
    if (result == MacroFileCommands::Result::FileFailed) {
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroDeleteFailed")));
        return;
    }
    {
        // No macro is current afterwards; the neighbour the list moves to is not shown.
        const QSignalBlocker block(listWidgetHong);
        delete listWidgetHong->takeItem(listWidgetHong->row(item));
        listWidgetHong->setCurrentRow(-1);
    }
    listWidgetKey->clear();
}

void Macro::RenameMacro()
{
    if (RefuseWhileFolderLinked())
        return;
    QListWidgetItem *item = listWidgetHong->currentItem();
    if (!item)
        return;
    if (RefuseWhileAnotherProfileHolds(item->text()))
        return;
    // As for a delete: the keys renamed are those of the profile the name was asked on.
    QuestionDialog dialog;
    const DialogScope scope(&dialog);
    dialog.SetQuestionText(1);
    placePageDialog(&dialog, NoticeDx, NoticeDy);
    runModal(&dialog);
    const QString newName = dialog.enteredName;
    const QString oldName = item->text();
    if (newName.isEmpty() || !scope.holds() || !AcceptNewMacroName(newName, oldName))
        return;
    const MacroFileCommands::Result result = MacroFileCommands::rename(oldName, newName);
    if (result == MacroFileCommands::Result::FolderLinked) {
        TellFolderLink(MacroFolder::linkedFolder());
        return;
    }
    if (result == MacroFileCommands::Result::StillHeld)
        return;
    if (result == MacroFileCommands::Result::FileFailed) {
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroRenameFailed")));
        return;
    }
    item->setText(newName);
}

bool Macro::RefuseWhileAnotherProfileHolds(const QString &name)
{
    if (!MacroFileCommands::heldOnAnotherProfile(name))
        return false;
    ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroHeldByProfile")));
    return true;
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
    if (listWidgetHong->itemAt(pos)) {
        add(menuExport, &Macro::ExPortMacro);
        add(menuRename, &Macro::RenameMacro);
        add(menuDelete, &Macro::DeleteMacro);
    } else {
        add(menuNew, &Macro::CreateMewMacro);
        add(menuImport, &Macro::InPortMacro);
    }
    // Its entries act on the device on show: the menu goes with it.
    const DialogScope scope(&menu);
    menu.exec(QCursor::pos());
}

// ---- Device ----

void Macro::SlotMacroDownLoadData(QString MacroName, int index)
{
    const QString name = MacroName.remove(QChar(0));
    if (!uiInputEnabled || index < 0 || index >= FlashDataMap::KeyCount)
        return;
    // The saved file, not the list on screen: binding a key and saving a macro give
    // the same record, whatever is selected meanwhile.
    MacroTransfer::SendSavedMacro(name, index);
}

void Macro::SlotButtonToMacro(FlashDataMap DataMap, int KeyNumer)
{
    if (KeyNumer < 0 || KeyNumer >= FlashDataMap::KeyCount)
        return;
    // The key page has given a macro without a file its file; this page lists it, and
    // shows it again when it is on screen without unsaved edits and the file holds other
    // steps: the same steps shown again would lose the selected step, where an open step
    // dialog puts its answer. A recording, running or stopped at its step limit, is such
    // an edit while Save stays off.
    const QString name = MacroTransfer::FileNameOfRecord(DataMap.macro[KeyNumer]);
    if (!name.isEmpty()) {
        if (listWidgetHong->findItems(name, Qt::MatchExactly).isEmpty()) {
            const int current = listWidgetHong->currentRow();
            listWidgetHong->insertItem(current < 0 ? listWidgetHong->count() : current + 1, name);
        }
        const bool recordingShown = !ui->StopRecord->isHidden();
        if (currentMacroName() == name && !ui->Save->isEnabled() && !recordingShown && !ShowsFileOf(name)) {
            const QSignalBlocker blockGroup(repeatGroup);
            const QSignalBlocker blockCount(NumberEdit);
            LoadMacroFile();
        }
    }
    emit PostMsg::Instance()->SigAddMacroButton();
}

bool Macro::ShowsFileOf(const QString &name) const
{
    const std::optional<MacroFile::Contents> file = MacroFile::load(name, MacroFolder::path());
    return file && file->steps == StepsFromList()
        && (!file->repeatMode || *file->repeatMode == CurrentRepeatMode());
}

void Macro::ExPortMacro()
{
    // The macro's file is behind the link: what shows is no macro of the folder to export.
    if (RefuseWhileFolderLinked() || listWidgetHong->currentRow() < 0)
        return;
    const QString path = exportFileName(
        chooseSaveFileName(this, QStringLiteral("FileSave"), QDir::homePath(), QStringLiteral("File(*.ini)")),
        QStringLiteral(".ini"), languageText(LanguageTables::macro, QStringLiteral("DialogExportReplace")),
        this);
    if (path.isEmpty())
        return;
    if (!MacroFileCommands::exportTo(path, currentMacroName(), CurrentRepeatMode(), StepsFromList()))
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroFileFailed")));
}

void Macro::InPortMacro()
{
    if (RefuseWhileFolderLinked())
        return;
    const QString path = chooseOpenFileName(
        this, QStringLiteral("SelectFile"), QDir::homePath(), QStringLiteral("File(*.ini)"));
    if (path.isEmpty())
        return;
    const MacroExportFile::ImportResult result = MacroFileCommands::importFrom(path, listedMacroNames());
    switch (result.status) {
    case MacroExportFile::ImportStatus::Imported:
        break;
    case MacroExportFile::ImportStatus::FolderLinked:
        TellFolderLink(MacroFolder::linkedFolder());
        return;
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
    case MacroExportFile::ImportStatus::Unreadable:
    case MacroExportFile::ImportStatus::NotMacroFile:
        return;
    }
    {
        const QSignalBlocker block(listWidgetHong);
        listWidgetHong->addItem(result.name);
        listWidgetHong->setCurrentRow(listWidgetHong->count() - 1);
    }
    // Shown as selecting it shows it, repeat options too: options left from the macro
    // shown before would replace the imported count at the next save.
    ShowCurrentMacro();
}
