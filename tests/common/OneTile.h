#pragma once

class DialogMain;
class ModalButler;

// Start-up as the program makes it: the top window built without a failed connection
// and shown, with the one device of the simulation listed as tile "btn0". A failed check
// fails the running test and returns early.
void startWithOneTile(DialogMain **top);
// A click on the one tile, as a user opens the device: returns once the opening's wait
// notice has been seen and no modal dialog is left.
void clickTheOneTile(DialogMain *top, const ModalButler *butler);
