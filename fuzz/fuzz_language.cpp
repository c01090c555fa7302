// A language file: the loader's walk into the text and option tables, and the
// per-section reader of the key dialogs.
#include "FuzzSupport.h"
#include "core/settings/LabelsFile.h"
#include "core/settings/LanguageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QString folder = FuzzSupport::scratchFolder() + QStringLiteral("/Language");
    const QString path = folder + QLatin1Char('/') + LanguageLoader::LanguageFileName(0);
    FuzzSupport::writeFile(path, FuzzSupport::bytes(data, size));

    LanguageLoader loader;
    loader.LoadLanguageTexts(folder); // clears the tables first: no growth between inputs
    LanguageSectionTexts texts;
    LanguageLoader().ReadSectionTexts(path, &texts);
    CompanyInfo.clear();
    CompanyNameTraditional.clear();
    return 0;
}
