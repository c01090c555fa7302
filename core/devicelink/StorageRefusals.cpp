#include "core/devicelink/StorageRefusals.h"

#include "core/hub/PostMsg.h"
#include "hidusb/FlashWriter.h"
#include "io/GuiThreadJob.h"

#include <QDir>

namespace
{
// On whichever thread flushed: the library's, or the GUI thread itself.
void flashRefused(const QString &folder, bool retried)
{
    const QString shown = QDir::toNativeSeparators(folder);
    GuiThreadJob::post([shown, retried] { emit PostMsg::Instance()->SigStorageRefused(shown, retried); });
}
} // namespace

void StorageRefusals::watch()
{
    FlashWriter::setRefusalListener(flashRefused);
}
