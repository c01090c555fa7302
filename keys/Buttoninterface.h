#pragma once

#include "app/PageFill.h"
#include "hidusb/FlashDataMap.h"
#include "keys/SensorTable.h"

#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>

class QButtonGroup;
class QToolButton;
class QVBoxLayout;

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
    static const int RowCount = 12;
    // The function of key `key` as the mirrors hold it; a key without an entry has none.
    int keyKind(int key) const { return mirrorAt(keyKinds, key); }
    int keyParam1(int key) const { return mirrorAt(keyParams1, key); }
    int keyParam2(int key) const { return mirrorAt(keyParams2, key); }
    int mirroredKeys() const { return keyKinds.size(); }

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

private slots:
    void on_stackedWidget_currentChanged(int arg1);
    void on_stackedWidget_2_currentChanged(int arg1);
    void on_ProjectChoose_activated(int index);
    void on_OutputData_clicked();
    void on_ImportData_clicked();

private:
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

    // Macros bound to keys.
    MacroRecord LoadMacroRecord(const QString &name, int key, bool &ok) const;
    QString ReadMacroRepeatCount(const QString &name) const;
    // The device key of the checked row; -1 when no row is checked.
    int macroTargetKey() const;
    // The keys whose rows show the macro, in the page's order 0, 1, 2, 4, 3, 5, 6 ... 11;
    // withPrefix compares the whole row text, otherwise the text less the prefix.
    QList<int> keysShowingMacro(const QString &name, bool withPrefix) const;
    void closePanelToKeyList();
    // A key whose macro was deleted gets its model's default or the fixed fallback.
    bool releaseMacroKey(int key, const QStringList &keyDefault);

    // Writes the settings export file whole; false (with a notice) when it was refused
    // or could not be written.
    bool ExportConfigFile(QWidget *parent, const QString &fileName, const FlashDataMap &image);
    void showKeyPageNotice(const QString &text);
    QToolButton *keyRow(int key) const;
    QString caption(const char *button) const;
    static int mirrorAt(const QVector<int> &mirror, int key)
    {
        return key >= 0 && key < mirror.size() ? mirror.at(key) : 0;
    }

    Ui::Buttoninterface *ui;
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
};
