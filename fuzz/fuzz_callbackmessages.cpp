// The messages the library hands the upgrade, repair and pairing callbacks on its own
// thread. The input is a run of records: one byte picks the callback (and, for the
// settings page's upgrade, the run's state), then its bytes follow; the handlers run
// on this thread afterwards, as the GUI thread runs them.
#include "FuzzSupport.h"
#include "core/firmware/UpgradeProtocol.h"
#include "core/hub/Globals.h"
#include "widgets/firmware/Match.h"
#include "widgets/firmware/UpDateRepair.h"

#include <QCoreApplication>
#include <QEvent>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    ResetGlobals();
    UpgradeProtocol::SetSettingsMessageFilter(nullptr);
    size_t at = 0;
    while (at < size) {
        const uint8_t pick = data[at++];
        const size_t left = size - at;
        const uint8_t *bytes = data + at;
        switch (pick & 3) {
        case 0:
        case 1: {
            if (left < 3)
                return 0;
            receiverUpgradeState = (pick >> 2) & 3;
            mouseUpgradeState = (pick >> 4) & 3;
            if (pick & 1)
                MouseUpgradeCallback(bytes);
            else
                ReceiverUpgradeCallback(bytes);
            at += 3;
            break;
        }
        case 2:
            if (left < 3)
                return 0;
            RepairUpgradeCallback(bytes);
            at += 3;
            break;
        case 3: {
            // A header and a payload of any length, both taken from the input.
            const int headerLength = int(std::min<size_t>(left, (pick >> 2) % 6));
            const int payloadLength = int(std::min<size_t>(left - size_t(headerLength), (pick >> 5)));
            PairStatusCallback(headerLength ? bytes : nullptr, headerLength, bytes + headerLength, payloadLength);
            at += size_t(headerLength + payloadLength);
            break;
        }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    return 0;
}
