#include "core/firmware/FirmwareImageSearch.h"

#include "core/firmware/FirmwareImage.h"
#include "core/platform/AppPaths.h"

#include <QDir>
#include <QRegularExpression>

namespace
{
QString binFolderOverride;

// A version number read as a plain decimal number; anything else (a hex digit, an
// exponent such as the "E5" of 1.E5) reads as 0.
double numberOf(const QString &versionNumber)
{
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    return decimal.match(versionNumber).hasMatch() ? versionNumber.toDouble() : 0.0;
}
} // namespace

QString FirmwareImageSearch::BinFolder()
{
    return binFolderOverride.isEmpty() ? AppDir() + QStringLiteral("/bin") : binFolderOverride;
}

void FirmwareImageSearch::SetBinFolder(const QString &folder)
{
    binFolderOverride = folder;
}

bool FirmwareImageSearch::Find(uint8_t type, const QString &currentVersion, const QString &modelName,
    uint8_t cid, uint8_t mid, Mode mode, QByteArray *found)
{
    QString currentNumber = QStringLiteral("0.0");
    if (!currentVersion.isEmpty())
        currentNumber = QString(currentVersion).remove(QLatin1Char('v'));

    const QDir bin(BinFolder());
    if (!bin.exists())
        return false;
    const QStringList names
        = bin.entryList(QStringList(QStringLiteral("*.bin")), QDir::Files, QDir::Name | QDir::IgnoreCase);

    bool result = false;
    for (const QString &name : names) {
        bool opened = false;
        const FirmwareImage image = FirmwareImage::FromFile(bin.filePath(name), &opened);
        if (!opened)
            return false;
        // A file without a whole header is no image, its fields would lie past its end;
        // one without a body has nothing to flash.
        if (!image.hasBody())
            continue;
        if (image.deviceType() != type || image.cid() != cid || image.mid() != mid
            || image.modelName() != modelName)
            continue;

        const QString imageNumber = FirmwareImage::VersionText(image.version()).remove(QLatin1Char('v'));
        if (!currentVersion.isEmpty()) {
            if (imageNumber == currentNumber)
                continue;
            if (mode == StopOnSameNumber && numberOf(imageNumber) == numberOf(currentNumber))
                return result;
        }
        result = true;
        if (found)
            *found = image.bytes();
    }
    return result;
}
