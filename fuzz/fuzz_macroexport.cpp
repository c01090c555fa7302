// The single-macro export file: the header, the steps, and the import into a folder.
#include "FuzzSupport.h"
#include "core/macro/MacroExportFile.h"

#include <QDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QByteArray input = FuzzSupport::bytes(data, size);
    (void)MacroExportFile::parseHeader(input);
    const std::optional<MacroExportFile::Contents> contents = MacroExportFile::parse(input);
    if (contents) {
        // A file that parses is written back the same way.
        const QByteArray again
            = MacroExportFile::encode(contents->header.name, contents->header.modeText, contents->steps);
        const std::optional<MacroExportFile::Contents> reread = MacroExportFile::parse(again);
        if (!reread || reread->steps != contents->steps)
            std::abort();
    }

    const QString folder = FuzzSupport::scratchFolder() + QStringLiteral("/Macro");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = FuzzSupport::writeScratch(QStringLiteral("export.mcr"), input);
    (void)MacroExportFile::importFile(path, folder);
    return 0;
}
