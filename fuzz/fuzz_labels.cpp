// Net.xml, the labels file.
#include "FuzzSupport.h"
#include "core/settings/LabelsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QString path = FuzzSupport::writeScratch(QStringLiteral("Net.xml"), FuzzSupport::bytes(data, size));
    // These lists are global and outlast the call, so they are emptied to keep records of the
    // previous input out.
    CompanyInfo.clear();
    CompanyNameTraditional.clear();
    LabelsFile::Read(path);
    for (const QStringList &record : CompanyInfo)
        (void)record.value(0);
    return 0;
}
