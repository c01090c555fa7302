#pragma once

class QComboBox;

// Picks an item the way a user does: opens the list and clicks the item. False (with
// the test failed) when the list does not open or close.
bool chooseComboItem(QComboBox *box, int index);
