#pragma once

class QComboBox;

// Picks an item the way a user does: opens the list and clicks the item, until the combo
// says the click took (activated; whether the program took the choice or refused it is
// the caller's to check). A list closed without it (a wait notice of the window opened
// over it) is opened again once nothing modal stands over the combo, a few times at
// most. False (with the test failed, naming what happened) when the list does not open
// or close, or the click never takes.
bool chooseComboItem(QComboBox *box, int index);
