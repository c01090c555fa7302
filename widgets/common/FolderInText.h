#pragma once

#include <QString>

class QLabel;

// A message that names a folder (its %1) on a label. A folder too long for the label's
// room is shortened in its middle ("/home/alex…/VARNDEL Driver/Simulation") only as much
// as the whole message then needs to fit, as the label lays it out: in the label's own
// font, in its room (less margin and indent), wrapped where the label wraps. The words
// around it are never cut. The shortened folder keeps half of what it shows at each end,
// its end at least the last folder name whole; neither end could keep one more character
// and still fit. When not even "…" and the last name fit, it shows "…" and as much of the
// name's end as fits (the name is what tells the folder apart); when nothing fits at all,
// "…" and the whole last name. The label's geometry is final when this is called.
void setTextWithFolder(QLabel *label, const QString &text, const QString &folder);
