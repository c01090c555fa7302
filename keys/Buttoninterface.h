#pragma once

#include "app/PageFill.h"
#include "hidusb/FlashDataMap.h"
#include "keys/SensorTable.h"

#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>

class QButtonGroup;
class QMouseEvent;
class QToolButton;
class QVBoxLayout;
class Worker;

namespace Ui
{
class Buttoninterface;
}

// The key-assignment page. It owns the one worker of the device link.
class Buttoninterface : public QWidget
{
    Q_OBJECT
public:
    explicit Buttoninterface(QWidget *parent = nullptr);
    ~Buttoninterface() override;

    // The page's rows, in device-key order (keys 3 and 4 sit on rows 5 and 4).
    static constexpr int RowCount = 12;
    // The function of key `key` as the mirrors hold it; a key without an entry has none.
    int keyKind(int key) const { return mirrorAt(keyKinds, key); }
    int keyParam1(int key) const { return mirrorAt(keyParams1, key); }
    int keyParam2(int key) const { return mirrorAt(keyParams2, key); }
    int mirroredKeys() const { return keyKinds.size(); }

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

    // Assignments that also give a key back its default function.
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
    // The rapid-fire assignment with fireInterval and fireCount. Not a slot: it must
    // answer no signal of its button, only the dialog flow and default restoring.
    void on_DPI_6_clicked(bool checked);
    // Key of the first checked row, top to bottom; -1 with none checked.
    int selectedKey() const;
    void markRowOfHotspot(int row);
    void clearKeySelection();
    void clearHotspots();
    void selectKey(int key, bool wideScrollBar);
    void showFunctionOf(int key);
    // Shared by every assignment: writes the function to the selected key (with the
    // record when one is given), relabels on success and closes the panel.
    void assignFunction(bool checked, bool clear, int kind, int p1, int p2, const QString &label,
        const KeyEventsRecord *record = nullptr);
    void assignDpiLock(bool checked, int dpi);
    // "DPI lock-<dpi>" for a stored lock code, as the sensor's table reads it.
    QString dpiLockLabel(int code) const;
    void InitAssignments();
    void closeFunctionPanel();
    void fillFromImage(const FlashDataMap &image, PageFillSource source);
    // Refills the mirrors with the model's keys from the image and relabels their rows.
    void showKeysOf(const FlashDataMap &image);
    void ShowKeyFunction(int key, int kind, int p1, int p2, const FlashDataMap &image);
    void SetKeyFunction(int key, int kind, int p1, int p2);
    void ClearFunctionButtons();
    void InitButtonGroups();
    void InitMacroButtons();
    void buildMacroButtons(const QFont &font);
    void applySkin();
    void setLanguageTexts(int index);

    // Macros bound to keys.
    MacroRecord LoadMacroRecord(const QString &name, int key, bool &ok) const;
    QString ReadMacroRepeatCount(const QString &name) const;
    // The keys bound to the macro (kind 6 with its record) in the image, in the page's
    // order 0, 1, 2, 4, 3, 5, 6 ... 11: what a key holds, not what its row reads.
    QList<int> keysBoundTo(const FlashDataMap &image, const QString &name) const;
    // What a key whose macro was deleted takes: its model's key-event default when the
    // default fits a form, else its fixed fallback, with its events cleared.
    void macroKeyFallback(
        int key, const QStringList &keyDefault, KeyFunction &function, KeyEventsRecord &events) const;

    // Writes the settings export file whole; false (with a notice) when it was refused
    // or could not be written.
    bool ExportConfigFile(QWidget *parent, const QString &fileName, const FlashDataMap &image);
    void showKeyPageNotice(const QString &text);
    QToolButton *keyRow(int key) const;
    // Shows the function list's scroll bar wide or narrow; a sheet already set is left alone.
    void setScrollBarWidth(bool wide);
    QString caption(const char *button) const;
    static int mirrorAt(const QVector<int> &mirror, int key)
    {
        return key >= 0 && key < mirror.size() ? mirror.at(key) : 0;
    }

    Ui::Buttoninterface *ui;
    // The rows of the form, found by name once: every assignment looks them up.
    mutable QToolButton *keyRows[RowCount] = {};
    QVBoxLayout *macroListLayout = nullptr;
    QList<QToolButton *> macroButtons;
    QButtonGroup *keyListGroup = nullptr;
    QButtonGroup *categoryGroup = nullptr;
    QButtonGroup *functionGroup = nullptr;
    QButtonGroup *hotspotGroup = nullptr;
    QString settingsDir;
    // Per device key: kind, p1, p2 of its function, min(KeyNumber, 12) entries after a refresh.
    QVector<int> keyKinds;
    QVector<int> keyParams1;
    QVector<int> keyParams2;
    QString sensorId;
    // The page's own copy of the sensor description's definitions.
    SensorTable sensorDefines;
    QString buttonColor;
    QWidget *macroListWidget = nullptr;
    QString picturePath;
    QString macroLabelPrefix;
    // Caption of the profile items, each followed by its number.
    QString profileLabelPrefix;
    int languageApplied = 0;
    // Interval and count of the last confirmed rapid-fire dialog.
    int fireInterval = 10;
    int fireCount = 3;
};
