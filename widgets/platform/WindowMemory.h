#pragma once

class QWidget;

namespace WindowMemory
{
// Sizes the top-level window's backing store now and has a short-lived thread touch
// its pages, so that the first paint does not stop on a page fault for each of them
// (a window-sized image costs several milliseconds of faults on a virtual machine).
// Call just before the first show(), once the window has its size.
void prepareFirstPaint(QWidget *window);
} // namespace WindowMemory
