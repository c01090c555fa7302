#pragma once

class DialogMain;
class ModalButler;
class QTemporaryDir;

// Start-up as the program makes it: the top window built without a failed connection
// and shown, with the one device of the simulation listed as tile "btn0". A failed check
// fails the running test and returns early.
void startWithOneTile(DialogMain **top);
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
