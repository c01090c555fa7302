// Macro.ini, the user's own settings: the values read at start-up, and a write that
// must keep reading back whatever the file held before.
#include "FuzzSupport.h"
#include "core/platform/AppPaths.h"
#include "core/settings/MacroIni.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QByteArray input = FuzzSupport::bytes(data, size);
    FuzzSupport::writeFile(AppDataDir() + QStringLiteral("/Macro.ini"), input);
    MacroIni *ini = MacroIni::Instance();
    (void)storedLanguageIndex();
    (void)ini->ReadValue(QStringLiteral("AutoStart"), QStringLiteral("Enable"));
    (void)ini->ReadValue(QStringLiteral("FindNew"), QStringLiteral("IsShow"));
    // Any text written reads back as written, beside whatever else the file holds.
    const QString text = QString::fromUtf8(input.left(64));
    ini->WriteValue(QStringLiteral("Language"), QStringLiteral("Language"), text);
    ini->WriteValue(QStringLiteral("AutoStart"), QStringLiteral("Enable"), QStringLiteral("1"));
    if (ini->ReadValue(QStringLiteral("Language"), QStringLiteral("Language")) != text
        || ini->ReadValue(QStringLiteral("AutoStart"), QStringLiteral("Enable")) != QStringLiteral("1"))
        std::abort();
    return 0;
}
