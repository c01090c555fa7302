#pragma once

#include <QDialog>
#include <QPoint>
#include <QSystemTrayIcon>

namespace Ui
{
class DialogMain;
}
class QAction;
class QMenu;
class Dialog;
class DialogChange;

// The one top-level window: a stack of the device list (page 0) and the
// configuration window (page 1), with the tray icon, the offline notice, the
// pairing shortcut and the frameless window drag.
class DialogMain : public QDialog
{
    Q_OBJECT
public:
    explicit DialogMain(QWidget *parent = nullptr);
    ~DialogMain() override;

    // Loads the three language files and the labels file from <appDir>/Language.
    static void LoadLanguageTexts();
    // Moves the legacy registry language value into Macro.ini, then removes it.
    static void MigrateLegacyLanguage();
    // Waits while processing events, in slices of at most 100 ms.
    static void DelayMs(int ms);

    QSystemTrayIcon *tray() const { return trayIcon; }
    QMenu *menu() const { return trayMenu; }

public slots:
    void SlotChangeMainDialog(int index);
    void SlotChangeSize(int index);
    void SlotMouseOffLine(int index);
    void SlotUpPageLight();
    void on_activatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void slotActionMain();
    void slotActionExitApp();
    void SlotAllLanguage(int index);

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void CreateTrayActions();
    void CreateTrayMenu();
    void PairingShortcut();

    Ui::DialogMain *ui;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QAction *openMainAction = nullptr;
    QAction *exitAction = nullptr;
    bool trayConnected = false;
    bool minimisedWithoutTray = false;
    QPoint dragOffset;
    QPoint pressGlobalPos;
    QPoint pressWindowPos;
    DialogChange *selectionPage = nullptr;
    Dialog *configWindow = nullptr;
    QString skinPath;
    QString openMainText;
    QString exitText;
};
