#pragma once

#include <QString>
#include <QWidget>

class Advanced;
class Buttoninterface;
class FormSetting;
class LampLight;
class Macro;
class PreVier;
class QButtonGroup;
class Sensor;
class UpDataParam;

namespace Ui
{
class Dialog;
}

// The configuration window: page 1 of the top window. A top bar with the navigation
// buttons, the battery gauge and the connection icon, a back arrow to the device list,
// and a page stack with the seven feature pages.
class Dialog : public QWidget
{
    Q_OBJECT
public:
    explicit Dialog(QWidget *parent = nullptr);
    ~Dialog() override;

    // About to be shown: its window-sized background starts decoding off the GUI
    // thread (it is not kept while only the device list shows).
    void PreloadBackground();

    // At the end of the process, in place of the destructor: ends the worker's pass.
    void StopForExit();

public slots:
    void WindowClosed();
    void WindowMin();

private slots:
    void on_ButtonMain_clicked();
    void on_SensorButton_clicked();
    void on_MacroButton_clicked();
    void on_LightsButton_clicked();
    void on_UpArrow_clicked();
    void on_SetButton_clicked();
    void SlotSecondDialog();
    void SlotIsUsb(bool Usb, bool IsVs);
    void SlotUpDataParam(int index);
    void SlotStartRecord(int index);
    void SlotBattery(bool IsCharg, int Number, bool IsText);
    void SlotDeviceOpened();
    void SlotMouseIndex(int index);
    void on_CloseButton_clicked();
    void on_FormSetting_clicked();
    void on_PreButton_clicked();
    void on_stackedWidgetDialog_currentChanged(int arg1);
    void on_Advanced_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void GroupNavButtons();
    void ApplySkin();
    // The frame's background: the home page has its own.
    void ShowBackground();
    QString BackgroundPicture() const;
    // The settings image goes to the device cache before the device link is ended.
    void SaveDeviceCache();
    // Leaving the mouse: neither the online poll nor a hot-plug call starts a pass any more.
    void StopWatchingTheDevice();
    // The link icon: the cable's or the receiver's once the opened mouse has answered,
    // else the off-line mark.
    void ShowLinkIcon();

    Ui::Dialog *ui;
    PreVier *preVier;
    Advanced *advanced;
    Buttoninterface *buttoninterface;
    LampLight *lampLight;
    Macro *macro;
    Sensor *sensor;
    FormSetting *formSetting;
    QButtonGroup *navGroup;
    UpDataParam *updateDialog;
    QString skinPath;
    QString shownBackground;
    bool linkWired = false;
    bool mouseAnswered = false;
};
