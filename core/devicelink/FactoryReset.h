#pragma once

#include <functional>

// The factory reset of the opened mouse, shared by the settings page and the key page.
// The pages bring the two dialogs: confirm asks the user, wait shows the wait notice
// that stands until the pages are filled again (its reset wait). Everything else runs
// here, on the GUI thread.
namespace FactoryReset
{
enum class Result {
    Offline, // the mouse is offline: the offline notice was raised, nothing sent
    Cancelled, // the user said no: nothing sent, no flag changed
    Refused, // the mouse refused the clear command: the offline notice was raised
    Done, // the mouse cleared its settings and the wait ended
    CacheKept, // as Done, but the model's cache could not be removed: SigDeviceCacheKept told it
};

// In order: the online test, confirm(), settingsBusy set and the online poll stopped,
// battery optimisation off, the current image, the clear command, the worker started
// to read the image again, wait(); then settingsBusy cleared and the poll started again.
Result run(const std::function<bool()> &confirm, const std::function<void()> &wait);
} // namespace FactoryReset
