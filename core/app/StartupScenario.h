#pragma once

#include <QString>

// The application's side of a start-up scenario of the simulated devices. The device
// library reads the scenario's devices and mice from the file VARNDEL_SIM_SCENARIO
// names; start-up reads the same file for what lives in the application instead:
//   "firmware":      the folder of firmware images to offer in place of <appDir>/bin,
//                    relative to the scenario file
//   "failedUpgrade": a failed upgrade to put on record, "type,class,cid,mid" as the
//                    application writes it after a failed flash
// Format of the whole file: scenarios/README.md.
namespace StartupScenario
{
// A scenario past this is not one of ours (the device library takes the same limit).
constexpr qint64 MaxFileBytes = 1024 * 1024;

// The scenario file named by the environment, or empty.
QString fromEnvironment();
// Applies the file's application entries. A file that cannot be read, or an entry that
// is not usable, is reported and changes nothing; false then.
bool apply(const QString &path);
} // namespace StartupScenario
