/*
 * Pointer entry finds the tile's index from the button itself, then has DialogChange refresh it.
 */
#include "shell/mytoolButtonEnter.h"

#include "shell/DialogChange.h"

mytoolButtonEnter::mytoolButtonEnter(QWidget *parent)
    : QToolButton(parent)
{
}

void mytoolButtonEnter::enterEvent(QEvent * /*event*/)
{
    DialogChange::RefreshDeviceTile(DialogChange::TileIndexOf(this));
}

// Without a base call, QToolButton's own leave handling does not run.
void mytoolButtonEnter::leaveEvent(QEvent * /*event*/)
{
}
