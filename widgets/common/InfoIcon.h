#pragma once

class QWidget;

// An information icon stands right after the text of its title (a label or a check box),
// centred on the title's line, wherever the language makes that text end. Call it again
// whenever the title's text, font or place changes. Icon and title share a parent.
void placeInfoIcon(QWidget *icon, const QWidget *title, int gap = 6);
