// Writes the firmware images the scenarios offer, for the models of the shipped device
// table. Nothing in them is real firmware: a valid header and a patterned body.
//
//   fwgen <Config.ini> <image list> <output folder>
//
// Each line of the list names one image: "<file name> <drive> mouse <version>" or
// "<file name> <drive> receiver <class> <version>"; '#' starts a comment. The CID, the
// MID and the model name come from the table's group Drive<drive>, read as the
// application reads them (blanks removed from the names), so the images always fit.
#include "core/firmware/FirmwareImage.h"
#include "core/settings/ConfigIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <QtEndian>
#include <cstdio>

namespace
{
constexpr int BodySize = 4096;

void fail(const QString &message)
{
    std::fprintf(stderr, "fwgen: %s\n", qPrintable(message));
    std::exit(1);
}

QByteArray makeImage(uint8_t type, uint8_t cid, uint8_t mid, const QByteArray &model, quint32 version)
{
    QByteArray image(FirmwareImage::HeaderSize + BodySize, '\0');
    const QByteArray tag("VARNDEL SIM IMG");
    image.replace(0, tag.size(), tag);
    qToLittleEndian<quint32>(version, image.data() + 0x10);
    image[0x14] = char(type);
    image[0x15] = char(cid);
    image[0x16] = char(mid);
    image.replace(0x57, model.size(), model);
    for (int i = FirmwareImage::HeaderSize; i < image.size(); ++i)
        image[i] = char((i * 7 + version) & 0xFF);
    return image;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: fwgen Config.ini images.list output-folder\n");
        return 2;
    }
    ConfigIni table(QString::fromLocal8Bit(argv[1]));
    ConfigIni::ReplaceInstance(&table);
    QFile list(QString::fromLocal8Bit(argv[2]));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("cannot read %1").arg(list.fileName()));
    QDir out(QString::fromLocal8Bit(argv[3]));
    if (!out.mkpath(QStringLiteral(".")))
        fail(QStringLiteral("cannot make %1").arg(out.path()));
    // Images of lines since removed must not stay on offer.
    for (const QString &old : out.entryList({ QStringLiteral("*.bin") }, QDir::Files))
        out.remove(old);

    QTextStream in(&list);
    int lineNumber = 0;
    while (!in.atEnd()) {
        ++lineNumber;
        const QString line = in.readLine().section(QLatin1Char('#'), 0, 0).simplified();
        if (line.isEmpty())
            continue;
        const QStringList f = line.split(QLatin1Char(' '));
        const bool mouse = f.size() == 4 && f[2] == QLatin1String("mouse");
        const bool receiver = f.size() == 5 && f[2] == QLatin1String("receiver");
        bool driveOk = false, versionOk = false;
        const int drive = f.value(1).toInt(&driveOk);
        const quint32 version = f.last().toUInt(&versionOk, 0);
        const int driveIndex = drive - 1;
        const QString model = mouse ? ConfigTable::mouseModel(driveIndex)
                                    : ConfigTable::receiverModel(driveIndex, f.value(3).toInt());
        if ((!mouse && !receiver) || !driveOk || !versionOk || !ConfigTable::listedDrives().contains(drive)
            || model.isEmpty() || !f[0].endsWith(QLatin1String(".bin")) || f[0].contains(QLatin1Char('/')))
            fail(QStringLiteral("%1:%2: not an image of the device table: %3")
                     .arg(list.fileName())
                     .arg(lineNumber)
                     .arg(line));
        const QByteArray modelBytes = model.toLocal8Bit().left(63);
        const uint8_t type = mouse ? FirmwareImage::MouseType : FirmwareImage::ReceiverType;
        const QByteArray bytes = makeImage(type, uint8_t(ConfigTable::cid()),
            uint8_t(ConfigTable::mid(driveIndex)), modelBytes, version);

        // The application's own reader must see what the line asked for.
        const FirmwareImage check = FirmwareImage::FromBytes(bytes);
        if (!check.isValid() || check.deviceType() != type || check.modelName() != model
            || check.version() != version)
            fail(QStringLiteral("%1: the written header does not read back").arg(f[0]));

        QSaveFile file(out.filePath(f[0]));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            fail(QStringLiteral("cannot write %1").arg(file.fileName()));
    }
    return 0;
}
