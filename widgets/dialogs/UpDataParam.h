#pragma once

#include "widgets/dialogs/NoticeDialog.h"

#include <QString>

class QCloseEvent;
class QKeyEvent;
class QTimer;

namespace Ui
{
class UpDataParam;
}

// The wait notice that stands over the configuration window while the device's
// settings are rewritten or read back. It has no buttons: 2500 ms after StartTimer()
// one of three jobs runs and closes it. The window going back to the list closes it
// and ends its job: nothing is imported, waited for or reported after that.
//  - resetWait: wait until the key, sensor and lighting pages were filled again after
//    a factory reset or a change the mouse reports (its profile switched), filled as for
//    a mouse away when the wait ends without the mouse's read of the profile it has;
//  - importRequested: import the settings file importPath into the device;
//  - neither: after the worker attached the device, wait for the pages to fill, or fill
//    them from the device cache when the device delivered nothing; a wait that ends
//    without the opened mouse's read has the worker fill them as for a mouse away.
class UpDataParam : public NoticeDialog
{
    Q_OBJECT
public:
    explicit UpDataParam(QWidget *parent = nullptr);
    ~UpDataParam() override;

    // Starts the single-shot timer with 2500 ms. An import asked now is for the mouse and
    // profile the window shows now.
    void StartTimer();

    // Reads a settings export file: 0 accepted (image then holds the file's settings
    // image), 1 not a settings file (unreadable, wrong tag, a block of the wrong length, a
    // value no mouse can hold),
    // 2 made for another sensor or with DPI stages the device cannot hold. image must
    // have room for a whole FlashDataMap; it is written only when the file is accepted.
    static int ImportConfigFile(QString path, unsigned char *image);

    QString importPath;
    bool importRequested = false;
    // The mouse and profile the import is for (SettingsImage::profileId()): StartTimer
    // takes the one shown then, the key page the one shown before its file dialog.
    quint64 importTarget = 0;
    bool resetWait = false; // the timeout runs the reset wait

public slots:
    void onTimeupDestroy();
    void SlotAllLanguage(int index);

protected:
    // The notice ends with its job, never on a key or a close the window system asks
    // for: ended early, it would drop an import not begun yet, or leave the pages
    // unfilled after a reset while the window took changes again.
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The window went back to the list: the job is for a device it no longer holds.
    void onDeviceLetGo() override;
    // Tests the three page flags at most 12 times, 500 ms apart, processing events.
    bool waitForPageRefresh();
    void runImport();
    void runPlainWait();
    // A wait that ended without the read of the opened mouse, or of the profile it took,
    // has the worker fill the pages as for a mouse away.
    void showModelValuesUnlessRead();

    Ui::UpDataParam *ui;
    QTimer *timer;
};
