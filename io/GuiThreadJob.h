#pragma once

#include <functional>

// The one way a job goes from another thread to the GUI thread: through Qt's event
// queue, behind every event the calling thread posted before it.
namespace GuiThreadJob
{
// Runs job on the GUI thread; dropped when no application object exists. Posts even
// when called on the GUI thread.
void post(std::function<void()> job);
} // namespace GuiThreadJob
