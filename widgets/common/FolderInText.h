#pragma once

#include <QString>

class QLabel;

// A message that names a folder (its %1) on a word-wrapped label. A folder too long for
// the label's room is shortened in its middle ("/home/…/Simulation"), as much as the
// whole message then needs to fit, never the words around it. The label's font and
// geometry are final when this is called.
void setTextWithFolder(QLabel *label, const QString &text, const QString &folder);
