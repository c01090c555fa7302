#pragma once

#include <QObject>

class DialogMain;
class QAbstractButton;
class QByteArray;
class ModalButler;
class QTemporaryDir;

// Start-up as the program makes it: the top window built without a failed connection
// and shown, with the one device of the simulation listed as tile "btn0". A failed check
// fails the running test and returns early.
void startWithOneTile(DialogMain **top);
// The tile of the listed device at that library path; null when none is listed.
QAbstractButton *tileOf(const QByteArray &path);
// A click on the one tile, as a user opens the device: returns once the opening's wait
// notice has been seen and no modal dialog is left.
void clickTheOneTile(const ModalButler *butler);

// The back arrow of the configuration window, until the list shows `tiles` tiles and
// what the device sent before the window let it go has been handled: a user's next
// click comes after it in the event queue, a test's click would not.
void backToTheList(DialogMain *top, int tiles);

// A window test's start: the default devices simulated afresh with nothing left of an
// earlier test (flash files, model caches, globals), firmware searched for in a new empty
// folder `*bin`, and the butler answering the opening's wait notice and the offline
// notice.
void startWindowTest(ModalButler *butler, QTemporaryDir **bin);
// Its end: the top window deleted once its worker pass ended, and the folder gone.
void endWindowTest(DialogMain **top, QTemporaryDir **bin);

// The frame of a suite that drives the real top window with the one simulated device:
// the window `top`, the `butler` answering its modal dialogs and the firmware folder
// `bin`, made afresh for each test (startWindowTest, endWindowTest). A suite that needs
// more at one of these steps declares that slot and calls this one.
class WindowTest : public QObject
{
    Q_OBJECT

protected:
    // On the manual clock the program's own waits take no time; a suite whose device
    // answers must come in real time passes false.
    explicit WindowTest(bool manualClock = true);

    // Start-up as the program makes it, then a click on the one tile.
    void openTheOneTile();

    DialogMain *top = nullptr;
    ModalButler *butler = nullptr;
    // No firmware on offer: an opening never stops at the update question.
    QTemporaryDir *bin = nullptr;

protected slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

private:
    const bool m_manualClock;
};
