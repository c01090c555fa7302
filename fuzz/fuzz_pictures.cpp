// Picture bytes: a skin picture as the picture cache decodes it, and the same bytes as
// the picture of a step's icon inside a macro export file, which the import walks as
// PNG chunks without decoding.
#include "FuzzSupport.h"
#include "core/macro/MacroExportFile.h"
#include "core/settings/PictureFile.h"

#include <QtEndian>

namespace
{
void putU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void putString(QByteArray &out, const QString &text)
{
    putU32(out, quint32(text.size() * 2));
    for (const QChar c : text) {
        char bytes[2];
        qToBigEndian(c.unicode(), bytes);
        out.append(bytes, 2);
    }
}

// One icon entry holding the picture, in the stream's icon format.
QByteArray iconWith(const QByteArray &png)
{
    QByteArray out;
    putString(out, QStringLiteral("QPixmapIconEngine"));
    putU32(out, 1);
    putU32(out, 1);
    out += png;
    putString(out, QStringLiteral("Press.png"));
    putU32(out, 16);
    putU32(out, 16);
    putU32(out, 0);
    putU32(out, 1);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QByteArray input = FuzzSupport::bytes(data, size);
    (void)PictureFile::decode(input);
    (void)PictureFile::read(FuzzSupport::writeScratch(QStringLiteral("picture.png"), input));

    MacroStep step;
    step.text = QStringLiteral("A");
    step.type = MacroStep::Press;
    QByteArray file = MacroExportFile::encode(QStringLiteral("m"), QStringLiteral("1"), MacroSteps { step });
    const QByteArray shipped = MacroExportFile::iconField(MacroExportFile::StepKind::Press);
    const int at = file.indexOf(shipped);
    if (at >= 0) {
        file.replace(at, shipped.size(), iconWith(input));
        (void)MacroExportFile::parse(file);
    }
    return 0;
}
