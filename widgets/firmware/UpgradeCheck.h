#pragma once

#include "core/hub/DeviceAllInfo.h"

#include <QString>

struct UpgradeRunState;

// The receiver class of a receiver kind (mode byte): 0 → 1, 1 → 4, 4 → 2, 5 → 8; any
// other kind has none (0).
int upgradeClassOfKind(int kind);
// A wired mouse with exactly one more device plugged: that device's receiver entry,
// with needClass only one of a kind that has a class.
const DeviceAllInfo *receiverBesideWiredMouse(bool needClass);
// The class of the opened device's receiver: its own, or for a wired mouse the one of
// the receiver beside it (0 for none).
int openedReceiverClass();

// The settings page's upgrade check: whether the listed devices, the failure record and
// the images allow a run, and what the run flashes. A refusal leaves its reason as the
// repair dialog's message, with the dialog's idle look.
class UpgradeCheck
{
public:
    explicit UpgradeCheck(UpgradeRunState &state);

    // The versions as the page shows them.
    bool Run(const QString &receiverVersion, const QString &mouseVersion);

private:
    bool Refuse(const QString &text);

    UpgradeRunState &s;
};
