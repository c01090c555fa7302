#pragma once

// The device library's refusals to store a change, brought to the window: the disk that
// refused the simulated devices' flash reaches the hub as SigStorageRefused, on the GUI
// thread, with its folder and whether the change is still to be written. Watched from
// the top window's start for the whole process.
namespace StorageRefusals
{
void watch();
} // namespace StorageRefusals
