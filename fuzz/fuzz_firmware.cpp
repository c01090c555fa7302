// A firmware image in the bin folder: its header fields, and the search that reads
// every image there.
#include "FuzzSupport.h"
#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareImageSearch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QByteArray input = FuzzSupport::bytes(data, size);
    const FirmwareImage image = FirmwareImage::FromBytes(input);
    // The header fields are read only from an image that passed the validity check.
    if (image.isValid()) {
        (void)FirmwareImage::VersionText(image.version());
        (void)image.deviceType();
        (void)image.cid();
        (void)image.mid();
        (void)image.modelName();
    }

    const QString bin = FuzzSupport::scratchFolder() + QStringLiteral("/bin");
    // The file name is fixed, so each input replaces the one before it and the folder does not
    // fill up.
    FuzzSupport::writeFile(bin + QStringLiteral("/image.bin"), input);
    FirmwareImageSearch::SetBinFolder(bin);
    for (uint8_t type : { FirmwareImage::MouseType, FirmwareImage::ReceiverType }) {
        // Searching with the image's own model and ids lets the input get past those comparisons;
        // an invalid image searches with an empty model and zeros instead.
        QByteArray found;
        (void)FirmwareImageSearch::Find(type, QString(), image.isValid() ? image.modelName() : QString(),
            image.isValid() ? image.cid() : 0, image.isValid() ? image.mid() : 0,
            FirmwareImageSearch::StopOnSameNumber, &found);
        (void)FirmwareImageSearch::Find(
            type, QStringLiteral("v1.0A"), QString(), 0, 0, FirmwareImageSearch::TextOnly, &found);
    }
    return 0;
}
