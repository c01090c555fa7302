#pragma once

#include <QStringList>

class QLabel;
class QWidget;

// Reads a shown window as a user would: every visible label, button, check box, radio
// button, drop-down item and list item must show its whole text inside its widget,
// measured with the widget's own font (texts that wrap by design measured wrapped), and
// inside every parent that clips it; no two visible texts, nor a text and an
// information icon, may overlap, nor may a text reach an entry field it is not part of.
// A dialog passes the margin its texts keep from its sides. Returns one line per fault,
// empty when the window reads cleanly.
QStringList textFaults(QWidget *window, int sideMargin = 0);

// A label's text as the user reads it: without the zero width spaces a folder holds after
// its separators to wrap there. Compare this, not the label's text, with what a user reads.
QString asRead(const QString &shown);

// Empty when the label shows a message naming a folder as `text` with its %1 replaced by
// the whole folder, or by the folder shortened in its middle (its start, "…", its end)
// only as much as the label needs: the message laid out within the label (in the label's
// font and the room it draws its text in, wrapped where it wraps), the words around the
// folder never cut, the end never empty and holding the last folder name whole where "…"
// and that name fit, and neither end able to show one character more with the message
// still laid out within the label, which may wrap it after each separator. Otherwise
// what is wrong.
QString folderTextFault(const QLabel *label, const QString &text, const QString &folder);
// The same reading of the words alone, for a message read off a window's report (which
// holds the text as the user reads it) rather than a label: empty when `shown` is `text`
// with its %1 replaced by the whole folder or by the folder shortened in its middle, its
// end not empty; otherwise what is wrong.
QString folderNamedFault(const QString &shown, const QString &text, const QString &folder);

// Empty when the information icon stands just after the end of its title's text (a
// left-aligned label or a check box, sharing the icon's parent) on the title's line;
// otherwise what is wrong.
QString iconAfterTitleFault(const QWidget *icon, const QWidget *title);

// Empty when every visible text of the window is drawn with one of the given families,
// and its Chinese characters with chineseFamily, whatever fonts the machine has;
// otherwise one line per widget drawn with another.
QStringList foreignFontFaults(QWidget *window, const QStringList &families, const QString &chineseFamily);

// Empty when no visible plain frame of the window draws the style's own outline (a thin
// light line that no picture of the skin places, so it sits off the skin's rules);
// otherwise one line per frame that does.
QStringList styleFrameFaults(QWidget *window);

// Empty when every visible rule of the window (a horizontal line frame) keeps clear of
// the controls and texts beside it, above and below, by the room a section's rule has;
// otherwise one line per rule and what it crowds.
QStringList ruleFaults(QWidget *window);

// Empty when a frameless window's four corners, as drawn, are see-through or dark like
// its skin; otherwise what shows there (a light mark of the plain window behind a
// rounded picture).
QString lightCornerFault(QWidget *window);

// Empty when every visible control and text of a dialog keeps the margin from the
// dialog's edges (a picture's rim runs there); otherwise one line per widget on it.
QStringList edgeFaults(QWidget *dialog, int margin);

// Empty when each visible progress bar's text stands out from what is under it (a
// contrast of 4.5 to 1 at least, between the most common colour of the bar's middle and
// the colour there that differs from it most); otherwise one line per bar.
QStringList contrastFaults(QWidget *window);

// Empty when every visible information icon of the window stands after a visible title
// (iconAfterTitleFault); otherwise one line per icon left alone.
QStringList orphanIconFaults(QWidget *window);

// Opens each visible drop-down of the window and closes it again: empty when each list
// opens at its box or below it, never over what stands above the box (its heading),
// unless the screen has no room below;
// otherwise one line per drop-down that does.
QStringList popupFaults(QWidget *window);

// Empty when each visible check box without a text of its own stands on the line of the
// label beside it (their middles within 2 px); otherwise one line per pair off line.
QStringList besideFaults(QWidget *window);
