#pragma once

#include "core/codecs/KeyKinds.h"
#include "core/codecs/SensorTable.h"
#include "hidusb/FlashDataMap.h"
#include "widgets/common/PageFill.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>

class KeyAssignments;
class KeyFunctionPanel;
class KeyPressGeometry;
class KeyRows;
class KeySettingsTransfer;
class QButtonGroup;
class QDialog;
class QMouseEvent;
class QToolButton;
class Worker;

namespace Ui
{
class Buttoninterface;
}

// The key-assignment page: the key rows, their selection and assignment. It owns the one
// worker of the device link. Its function panel, macro bindings, settings transfer and
// press geometry are helpers it holds.
class Buttoninterface : public QWidget
{
    Q_OBJECT
public:
    explicit Buttoninterface(QWidget *parent = nullptr);
    ~Buttoninterface() override;

    // The page's rows, in device-key order (keys 3 and 4 sit on rows 5 and 4).
    static constexpr int RowCount = KeyKinds::RowCount;
    // The function of key `key` as the mirrors hold it; a key without an entry has none.
    int keyKind(int key) const;
    int keyParam1(int key) const;
    int keyParam2(int key) const;
    int mirroredKeys() const;

    // Stores the combination text (such as "Ctrl+Shift+A") on key `key`, relabels its row
    // and shows the key list with the panel reset; a key outside 0..11 only resets the panel.
    void BindKeyCombination(int key, const QString &text);
    // Stores the multimedia function of a consumer usage's low byte on key `key` and
    // relabels its row; any other selector or key changes nothing.
    void BindConsumerKey(int key, int selector);
    // Ends the worker's pass (delivering the calls it waits on meanwhile) and hands the
    // stopped worker to the caller; nullptr without one, or when it did not stop in time
    // (it is then left behind: deleting a running thread aborts the process).
    Worker *StopWorker();

public slots:
    void SlotUpDataButtonUIButton(FlashDataMap DataMap);
    void SlotUpDataButtonUIB(FlashDataMap DataMap);
    void SlotUpDataConfigUI(int ToTalItem, int SelectIndex, bool ItemEnable);
    void SlotDeviceOpened();
    void SlotFormResetButton();
    void SlotAllLanguage(int index);
    void SlotMouseIndex(int index);
    void SlotAddMacroButton();
    void SlotDeleteMacroButton(QString MacroName);
    void SlotUpDataMacro(QString MacroName, int index);
    void SlotMacroRename(QString MacroName, QString NewName);
    void slotButtonClicked(bool checked);

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void on_stackedWidget_currentChanged(int arg1);
    void on_stackedWidget_2_currentChanged(int arg1);
    void on_ProjectChoose_activated(int index);
    void on_OutputData_clicked();
    void on_ImportData_clicked();

    // Selecting a key row opens the panel on the key's current function.
    void on_FireKey_clicked();
    void on_RightKey_clicked();
    void on_BackKey_clicked();
    void on_StartPause_clicked();
    void on_TopMusic_clicked();
    void on_BackMusic_clicked();
    void on_Button7_clicked();
    void on_Button8_clicked();
    void on_Button9_clicked();
    void on_Button10_clicked();
    void on_Button11_clicked();
    void on_Button12_clicked();
    // Category entries that lead to a sub-page.
    void on_DPI_13_clicked();
    void on_DPI_11_clicked();
    void on_DPI_4_clicked();
    void on_DPI_9_clicked();
    void on_DPI_7_clicked();
    void on_DPI_12_clicked();
    void on_DPI_10_clicked();

    // Entries that assign a function at once; the other direct entries are connected in
    // InitAssignments.
    void on_LeftKey_3_clicked(bool checked);
    void on_RightKey_3_clicked(bool checked);
    void on_MidKey_clicked(bool checked);
    void on_BackKey_2_clicked(bool checked);
    void on_ForWardKey_clicked(bool checked);
    void on_DPI_2_clicked(bool checked);
    void on_DPI_5_clicked(bool checked);
    void on_VolumeUp_8_clicked(bool checked);
    void on_VolumeUp_9_clicked(bool checked);
    void on_VolumeUp_10_clicked(bool checked);
    // A hotspot on the mouse picture marks its row of the key list.
    void on_Number1_clicked();
    void on_Number2_clicked();
    void on_Number3_clicked();
    void on_Number4_clicked();
    void on_Number5_clicked();
    void on_Number6_clicked();
    void on_Number7_clicked();
    void on_Number8_clicked();
    void on_Number9_clicked();
    void on_Number10_clicked();
    void on_Number11_clicked();
    void on_Number12_clicked();
    // The rapid-fire dialog, then the assignment.
    void on_DPI_6_clicked();
    // The combination-key dialog, then the assignment.
    void on_DPI_8_clicked();

private:
    // The rapid-fire assignment with fireInterval and fireCount, once the dialog was
    // confirmed. Not a slot: as one, the form would connect the button's clicked(bool)
    // to it and assign before the dialog. A key whose macro is deleted takes the same
    // values through its fallback, not through this.
    void on_DPI_6_clicked(bool checked);
    // Runs the rapid-fire or combination dialog over the page; false when its answer is
    // not to be taken. A fill closes it unanswered: its answer would land on what the new
    // image holds at its key. So does leaving the device, or another profile or device.
    bool runKeyDialog(QDialog *dialog);
    void discardKeyDialog();
    void markRowOfHotspot(int row);
    void clearKeySelection();
    void selectKey(int key, bool wideScrollBar);
    void showFunctionOf(int key);
    void fillFromImage(const FlashDataMap &image, PageFillSource source);
    // Refills the mirrors with the model's keys from the image and relabels their rows.
    // The rows the opened model's keys fill.
    int keyRowCount() const;
    void showKeysOf(const FlashDataMap &image);
    void ShowKeyFunction(int key, int kind, int p1, int p2, const FlashDataMap &image);
    void InitButtonGroups();
    void setLanguageTexts(int index);


    Ui::Buttoninterface *ui;
    QString settingsDir;
    QString sensorId;
    // The page's own copy of the sensor description's definitions.
    SensorTable sensorDefines;
    QString picturePath;
    QString macroLabelPrefix;
    int languageApplied = 0;
    // Interval and count of the last confirmed rapid-fire dialog.
    int fireInterval = 10;
    int fireCount = 3;
    std::unique_ptr<KeyFunctionPanel> panel;
    std::unique_ptr<KeySettingsTransfer> transfer;
    std::unique_ptr<KeyPressGeometry> pressGeometry;
    std::unique_ptr<KeyRows> rows;
    std::unique_ptr<KeyAssignments> assignments;
    // The rapid-fire or combination dialog while it waits for the user.
    QPointer<QDialog> keyDialog;
};
