#pragma once

class QWidget;

// The buttons a dialog binds to keys answer a new press only, never the repeats of a
// key held down: a Space or Return held since it opened the dialog (the pairing
// shortcut, the selection page's Return) would otherwise start a pairing or a flash the
// user never asked for. The repeats travel on as plain key presses, which a button
// ignores.
void answerNewKeyPressesOnly(QWidget *dialog);
