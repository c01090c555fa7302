#pragma once

#include <QDialog>
#include <QFont>
#include <QPoint>
#include <QSet>
#include <QString>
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

    // At the end of the process, in place of the destructor, which would spend longer
    // giving back the pages' memory than the rest of leaving takes: ends what runs
    // beside the event loop (the worker, hot-plug watching) and removes the tray icon.
    // The widgets stay until the process ends.
    void StopForExit();

    // Loads the three language files and the labels file from <appDir>/Language.
    static void LoadLanguageTexts();
    // Moves the legacy registry language value into Macro.ini, then removes it.
    static void MigrateLegacyLanguage();
    // Waits while processing events, in slices of at most 100 ms.
    static void DelayMs(int ms);

    // The configuration window, built here on its first use. Start-up shows the device
    // list without it and builds it right after the first paint (see event()).
    Dialog *ConfigWindow();
    // Scales the fonts of the window, and of the configuration window once it is built,
    // as ScaleWidgetFonts does.
    void ScaleFonts(float factor);

    QSystemTrayIcon *tray() const { return trayIcon; }
    QMenu *menu() const { return trayMenu; }

public slots:
    void SlotChangeMainDialog(int index);
    void SlotChangeSize(int index);
    void SlotMouseOffLine(int index);
    void SlotStorageRefused(QString folder, bool retried);
    void SlotDeviceCacheKept(QString folder);
    void SlotUpPageLight();
    void on_activatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void slotActionMain();
    void slotActionExitApp();
    void SlotAllLanguage(int index);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A close the window system asks for (Alt+F4, the task bar) leaves as the window's
    // own close button does.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The storage notice of this language key over the window, unless one already stands.
    void showStorageNotice(const QString &key, const QString &folder);
    QSet<QString> storageNoticesShown;
    void CreateTrayActions();
    void CreateTrayMenu();
    void HideTrayIconLater();
    // Restored from the tray or the taskbar: the worker may tell the mouse again, and
    // the configuration window tells it now.
    void TellTheMouseTheWindowIsBack();
    void PairingShortcut();

    Ui::DialogMain *ui;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QAction *openMainAction = nullptr;
    QAction *exitAction = nullptr;
    bool trayConnected = false;
    bool minimisedWithoutTray = false;
    // The close button's leaving has begun.
    bool closeUnderWay = false;
    QPoint dragOffset;
    QPoint pressGlobalPos;
    QPoint pressWindowPos;
    DialogChange *selectionPage = nullptr;
    Dialog *configWindow = nullptr;
    bool configWindowQueued = false;
    bool fontsScaled = false;
    float fontScale = 1.0f;
    QFont unscaledStackFont;
    QString skinPath;
    QString openMainText;
    QString exitText;
};
