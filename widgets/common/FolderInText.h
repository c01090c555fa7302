#pragma once

#include <QChar>
#include <QString>
#include <functional>

class QLabel;

// A message that names a folder (its %1) on a label. A folder too long for the label's
// room is shortened in its middle ("/home/alex…/VARNDEL Driver/Simulation") only as much
// as the whole message then needs to fit, as the label lays it out: in the label's own
// font, in its room (less margin and indent), wrapped where the label wraps. The words
// around it are never cut. The shortened folder keeps about half of what it shows at each
// end, its end at least the last folder name whole, and neither end could show one
// character more with the message still fitting. When not even "…" and the last name fit,
// the end keeps as much of that name as fits (the name tells the folder apart best) and
// the start what room is left; when nothing fits at all, "…" and the whole last name show.
// The label's font and geometry are final when this is called (a style sheet's font
// counts: the label is polished first). The folder, whole or shortened, holds a
// FolderBreak after each separator, so it may wrap there.
void setTextWithFolder(QLabel *label, const QString &text, const QString &folder);

// The same on a notice that grows to name its folder so the user can tell it: while the
// message, as setTextWithFolder shows it, does not fit the label, or holds neither the
// whole folder nor, of a folder longer than WholeFolderCharacters, as many of its
// characters ("…" counted), the label is given one more line, up to MostAddedLines (when
// even those do not do, the fewest that show as much). Then `growDown` is called once with
// the pixels the notice grows by (not at all when it needs none): it makes the label that
// much taller and moves what stands below it, so every button stays inside the window.
// Returns those pixels.
int setTextWithFolderGrowing(QLabel *label, const QString &text, const QString &folder,
    const std::function<void(int pixels)> &growDown);

// Set after each separator of a folder on a label: a zero width space, which draws
// nothing and lets the line break there. What the user reads is the text without it.
constexpr QChar FolderBreak(0x200B);

// A folder of up to this many characters shows whole: a data folder under a home of twenty
// characters, /home/alexandr.petrov/.local/share/VARNDEL Driver/Simulation.
constexpr int WholeFolderCharacters = 60;
// No notice grows past this many lines more than its form gives its message.
constexpr int MostAddedLines = 8;
