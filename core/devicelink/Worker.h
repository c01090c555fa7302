#pragma once

#include "core/hub/DeviceAllInfo.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <mutex>

// Binds the device library to the opened device: one pass of run() per start, no
// event loop. The object itself lives on the GUI thread, so its slots and the online
// poll run there; only run() executes on the worker thread.
class Worker : public QThread
{
    Q_OBJECT
public:
    explicit Worker(QObject *parent = nullptr);
    ~Worker() override;

    // Clears the run request, also a start not yet taken up by a pass; the owner then
    // waits for a running pass to end.
    void Stop();
    // Starts a pass on the worker thread. Every start goes through here. A start while
    // a pass runs gives one more pass right after it, which sees the device opened by
    // then: the pass under way may have looked at the device before it was opened. From
    // the start until the last pass ends, a read owed is the passes' to ask
    // (SettingsImage::passUnderWay), however late the worker thread gets to them.
    void StartPass();
    // The opened mouse's first read has not come within the opening's wait: unless it
    // has come since, a pass fills the pages as for a mouse away at its opening, so they
    // no longer show the device opened before. The pass waits for the GUI thread to fill
    // them, so it is only started here.
    void ShowModelValuesUntilRead();
    // The window starts leaving the device (back to the list, or closed): a pass under way,
    // and one asked before, attach nothing more, so the mouse is not bound, told the
    // window is back or read after it was told the window left. A pass started after this
    // attaches as usual.
    void StopAttaching();
    // The window follows the opened mouse to another device (its cable): the mouse there
    // may be another of the model, so the pass that attaches to it first clears the profile
    // list, the battery gauge and the version shown, which that mouse's answers fill again.
    void ForgetMouseShownAtAttach();
    // The top window is minimised (shown false) or shown again: marks it for the passes
    // and, when `tell`, tells the mouse. Waits for a pass of the worker that is attaching
    // right now: a pass that found the window shown must not tell the mouse it is back
    // after the minimise told it the window had gone.
    static void WindowShown(bool shown, bool tell);
    // Tests only: called on the starting thread right after a pass was started, so a
    // test can hold that thread while the new one takes its first step.
    static void (*afterStartForTests)();
    // Tests only: called on the worker thread by a pass that attaches, before it takes the
    // lock it attaches under and asks its full read, so a test can hold it there while the
    // online check runs, as a busy machine may. Atomic: a test may set it while a pass runs.
    static std::atomic<void (*)()> beforeAttachForTests;

public slots:
    void SlotSelectMouseInfo(DeviceAllInfo SelectInfo);
    void SlotMainPageChange();
    void SlotCheckOnline();

protected:
    void run() override;

private:
    void Pass(bool asked, quint64 leavingsAsked);
    // The window has started leaving a device since the pass was asked for.
    bool LeftSince(quint64 leavingsAsked);

    std::mutex passMutex;
    bool inPass = false; // run() has not yet decided to end
    bool passAsked = false; // the thread was started by StartPass
    bool passAgain = false; // a start came while a pass ran
    quint64 leavings = 0; // StopAttaching calls so far
    quint64 passLeavings = 0; // leavings when the next pass was asked for
    char pathPlaceholder = 'a'; // devicePath until a device is opened: no device has this path
    int attachedMode = 0;
    QString attachedPath;
    QByteArray attachedLibraryPath;
    // Set by a return to the device list: the library's binding ended there, so the next
    // opening attaches again, also to the same device while it is still away.
    std::atomic<bool> attachAgain { false };
    // Set by ShowModelValuesUntilRead for the next pass.
    std::atomic<bool> modelValuesAsked { false };
    // Set by ForgetMouseShownAtAttach for the next pass that attaches.
    std::atomic<bool> mouseShownForgotten { false };
    // Set by the online poll once the firmware runs have ended, for the next pass: a mouse
    // paired while one flashed is checked for its model.
    std::atomic<bool> pairingCheckDue { false };
};

// Takes the record as the opened device when it answers, then starts the worker.
void SelectDeviceAndStartWorker(DeviceAllInfo record);
