#pragma once

class QWidget;

// Ends what the user has begun on a page's lists and buttons without answering it: an
// open list closes and a held button lets go without a click. Called when the page shows
// another image (another profile or mouse) or the factory values: the choice or click
// was meant for what was shown before, and a switch would turn over what is shown now.
void endInputUnderWay(QWidget *page);
