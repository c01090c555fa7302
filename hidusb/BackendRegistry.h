#pragma once

#include "DeviceBackend.h"

#include <memory>

// The backend the library's functions forward to. The first use installs the
// simulation with its start-up scenario.
namespace BackendRegistry
{
std::shared_ptr<DeviceBackend> current();
void install(std::shared_ptr<DeviceBackend> backend);
// A simulation loaded with the start-up scenario (file of VARNDEL_SIM_SCENARIO, else the default).
std::shared_ptr<DeviceBackend> startupSimulation();

void countCall(const char *function);
int callCount(const char *function);
void resetCallCounts();
} // namespace BackendRegistry
