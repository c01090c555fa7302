#pragma once

#include "hidusb/FlashDataMap.h"
#include "macro/MacroFile.h"

#include <QString>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QSpinBox;

// The macro editor page: macro list, step list, recording, storage per macro file.
class Macro : public QWidget
{
    Q_OBJECT
public:
    explicit Macro(QWidget *parent = nullptr);

    // Macro files of the current macro (the current item of the macro list).
    void ListMacroFiles();
    void LoadMacroFile();
    bool CreateMacroFile();
    bool SaveMacroFile(const QString &firstLine);
    bool StoreDeviceMacroFile(const QString &name);
    // The file side of a rename; false leaves the old file as it was.
    bool RenameMacroFile(const QString &oldName, const QString &newName);
    // 254, 255 or 253 from the repeat options, else the cycle count.
    int CurrentRepeatMode() const;
    // True for a name a new or renamed macro may take; otherwise the user is told
    // why (no valid file name, or a macro of that name exists).
    bool AcceptNewMacroName(const QString &name);

    // The step list as steps, and a step as a step-list item with its kind's icon.
    MacroSteps StepsFromList() const;
    QListWidgetItem *MakeStepItem(const MacroStep &step) const;

    QListWidget *listWidgetHong;
    QListWidget *listWidgetKey;
    QCheckBox *ReUntilLoose;
    QCheckBox *ReUntilClick;
    QCheckBox *ReUntil;
    QCheckBox *ReNumber;
    QSpinBox *NumberEdit;
    QButtonGroup *repeatGroup;

public slots:
    void SlotButtonToMacro(FlashDataMap DataMap, int KeyNumer);
    void SlotMacroDownLoadData(QString MacroName, int index);
    // Leaving the device: stop a running recording and reset the page.
    void SlotSetMacroPage();
    void SlotAllLanguage(int index);
    void ExPortMacro();
    void InPortMacro();

private:
    void ShowMacroNotice(const QString &text);
    QString currentMacroName() const;

    QString pictureDir;
};
