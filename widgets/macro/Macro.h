#pragma once

#include "core/devicelink/MacroSave.h"
#include "core/macro/MacroFile.h"
#include "hidusb/FlashDataMap.h"
#include "widgets/macro/MacroRecorder.h"

#include <QModelIndex>
#include <QString>
#include <QWidget>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QDialog;
class QListWidget;
class QListWidgetItem;
class QSpinBox;
class MacroStepList;

namespace Ui
{
class Macro;
}

// The macro editor page: the macro list and its commands, the step list with
// recording and step editing, the repeat options, and the transfer of a macro to
// and from a mouse key's macro record. It holds the recorder (MacroRecorder) and
// the step editor (MacroStepList); the records go through MacroTransfer, the save through
// MacroSave and the list's commands on the files through MacroFileCommands.
class Macro : public QWidget
{
    Q_OBJECT
public:
    // Key steps a device record holds, and so a recording takes.
    static constexpr int MaxKeySteps = MacroRecord::MaxEvents;

    explicit Macro(QWidget *parent = nullptr);
    ~Macro() override;

    // Macro files of the current macro (the current item of the macro list).
    void ListMacroFiles();
    // False when the current macro's file could not be read: the step list is then empty.
    bool LoadMacroFile();
    // The current macro's file, new and empty (Made), or why it could not be made.
    MacroFile::Created CreateMacroFile();
    // The current macro's file written whole from the steps on show, after `firstLine`
    // (the repeat mode); false when it failed and the old file stays.
    bool SaveMacroFile(const QString &firstLine);
    // 254, 255 or 253 from the repeat options, else the cycle count.
    int CurrentRepeatMode() const;
    // True for a name a new or renamed macro may take; otherwise the user is told
    // why (the folder linked, no valid file name, or a macro or file of that name exists,
    // in any case).
    // The macro being renamed does not count against a change of case of its name.
    bool AcceptNewMacroName(const QString &name, const QString &renaming = QString());

    // The step list as steps, and a step as a step-list item with its kind's icon.
    MacroSteps StepsFromList() const;
    QListWidgetItem *MakeStepItem(const MacroStep &step) const;

    // The save, with the marks of the edits since the last one (saving.stepsChanged,
    // saving.modeChanged).
    MacroSave saving;
    int lastRecordedKey = 0;
    // The page's own hook; tests feed it keyboard messages.
    KeyboardHook &recordHook() { return recorder.hook(); }

    QListWidget *listWidgetHong;
    QListWidget *listWidgetKey;
    QCheckBox *ReUntilLoose;
    QCheckBox *ReUntilClick;
    QCheckBox *ReUntil;
    QCheckBox *ReNumber;
    QSpinBox *NumberEdit;
    QButtonGroup *repeatGroup;
    QButtonGroup *delayGroup;

public slots:
    void SlotButtonToMacro(FlashDataMap DataMap, int KeyNumer);
    void SlotMacroDownLoadData(QString MacroName, int index);
    // Leaving the device: stop a running recording and reset the page.
    void SlotSetMacroPage();
    void SlotAllLanguage(int index);
    void UpdateCapslockTip(int keyCode, bool downOrUp, bool aotu);
    void ExPortMacro();
    void InPortMacro();
    void RenameMacro();
    void DeleteMacro();
    void CreateMewMacro();

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_NewHong_clicked();
    void on_DeleteHong_clicked();
    void on_Amend_clicked();
    void on_ChooseEvent_activated(int index);
    void on_DeleteKey_clicked();
    void on_StartRecord_clicked();
    void on_StopRecord_clicked();
    void on_Save_clicked();
    void on_listWidgetKey_itemChanged(QListWidgetItem *item);
    void on_NumberEdit_valueChanged(int arg1);
    void on_listWidgetHong_clicked(QModelIndex index);
    void on_listWidgetHong_customContextMenuRequested(QPoint pos);
    void on_DelayTime_valueChanged(int arg1);

private:
    void ShowMacroNotice(const QString &text);
    // The select-a-macro (true) or stop-recording-first notice.
    void ShowExeIsRun(bool selectMacro);
    // True (after the notice) while a recording runs.
    bool RefuseWhileRecording();
    // True, with the link told, while the macro folder is reached through a link: every
    // command that reads or writes it asks this before anything else (its own questions
    // and the keys included), so its reason is the link, never one the link would fake.
    bool RefuseWhileFolderLinked();
    // The notice naming the link that keeps the macro folder from use.
    void TellFolderLink(const QString &linked);
    void placePageDialog(QDialog *dialog, int dx, int dy);
    QString currentMacroName() const;
    // Selecting a macro: its file in the step list and the repeat options, Save off.
    void ShowCurrentMacro();
    // The steps and repeat options on show are what the macro's file holds.
    bool ShowsFileOf(const QString &name) const;
    // Before a delete or rename: true, with the user told, while a key of another profile
    // holds the macro (MacroFileCommands::heldOnAnotherProfile).
    bool RefuseWhileAnotherProfileHolds(const QString &name);
    QStringList listedMacroNames() const;
    void SetSaveActive(bool active);
    void SetRecordingLook(bool recording);

    Ui::Macro *ui;
    QString pictureDir;
    MacroRecorder recorder { MaxKeySteps };
    std::unique_ptr<MacroStepList> stepList;
    QString menuExport, menuRename, menuDelete, menuNew, menuImport;
    QString deletedPrefix;
    // The macro whose unreadable file was told last.
    QString unreadableTold;
    // A macro folder reached through a link is told once, naming the link, when the page
    // shows: every command would otherwise fail without a word of why.
    QString linkTold;
};
