// A macro file of the macro folder: its parse, then the conversions to the device's
// macro record and back that every loaded macro goes through.
#include "FuzzSupport.h"
#include "core/macro/MacroFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QByteArray input = FuzzSupport::bytes(data, size);
    const MacroFile::Contents contents = MacroFile::parse(input);
    if (contents.repeatMode)
        (void)MacroFile::normaliseRepeatMode(*contents.repeatMode);

    const MacroRecord record = MacroFile::recordFromSteps(QStringLiteral("fuzz"), contents.steps);
    const MacroSteps back = MacroFile::stepsFromRecord(record);
    (void)MacroFile::stepLines(back);

    // The reader keeps lines the writer has no form for (a lone word that is no
    // delay); past those, what the writer gives reads back to the same file.
    const QByteArray written = MacroFile::fileBytes(QStringLiteral("1"), contents.steps);
    if (MacroFile::fileBytes(QStringLiteral("1"), MacroFile::parse(written).steps) != written)
        std::abort();

    // The loader's own path: size limit and file reading.
    const QString folder = FuzzSupport::scratchFolder() + QStringLiteral("/Macro");
    FuzzSupport::writeFile(folder + QStringLiteral("/fuzz.txt"), input);
    (void)MacroFile::load(QStringLiteral("fuzz"), folder);
    return 0;
}
