// Config.ini as a user or a damaged install may leave it: every typed reader of the
// device table over whatever the file holds.
#include "FuzzSupport.h"
#include "core/settings/ConfigIni.h"

#include <QtGlobal>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QString path
        = FuzzSupport::writeScratch(QStringLiteral("Config.ini"), FuzzSupport::bytes(data, size));
    ConfigIni store(path);
    // The store is put in place before the ConfigTable calls below, so that they read the fuzzed
    // file.
    ConfigIni::ReplaceInstance(&store);

    for (const QString &group : store.Groups()) {
        (void)store.ReadValue(group, QStringLiteral("Sensor"));
        (void)store.ReadList(group, QStringLiteral("DPIRange"));
    }
    (void)ConfigTable::cid();
    (void)ConfigTable::vendorIds();
    (void)ConfigTable::usbProductIds();
    for (int receiverClass : { 1, 2, 4, 8 })
        (void)ConfigTable::wirelessProductIds(receiverClass);
    (void)ConfigTable::interfaceId();
    (void)ConfigTable::deviceId();
    (void)ConfigTable::showBatteryValue();
    (void)ConfigTable::transition();
    // Walks the enum by number, so a colour added after ComboBackground would not be read here.
    for (int c = 0; c <= int(ConfigTable::SkinColor::ComboBackground); ++c) {
        (void)ConfigTable::colorTriple(ConfigTable::SkinColor(c));
        (void)ConfigTable::colorRgb(ConfigTable::SkinColor(c));
    }
    // The total comes from the input, so it is clamped to keep the loop short. The loop includes
    // the upper end: a total of 2 reads drives 0, 1 and 2, going one past the count on purpose or
    // not, and a negative total still reads drive 0.
    const int drives = qBound(0, ConfigTable::deviceTotal(), 8);
    for (int drive = 0; drive <= drives; ++drive) {
        (void)ConfigTable::mid(drive);
        (void)ConfigTable::mouseModel(drive);
        for (int rate = 0; rate < 4; ++rate)
            (void)ConfigTable::receiverModel(drive, rate);
        (void)ConfigTable::sensor(drive);
        (void)ConfigTable::dpiMaxGrade(drive);
        (void)ConfigTable::xIn1(drive);
        (void)ConfigTable::dpiRange(drive);
        (void)ConfigTable::dpiColor(drive);
        (void)ConfigTable::dpiGrade(drive);
        // The key count is input as well; at most 16 keys are read, numbered from 1, and zero or
        // less reads none.
        const int keys = qBound(0, ConfigTable::keyNumber(drive), 16);
        for (int key = 1; key <= keys; ++key)
            (void)ConfigTable::keyParam(drive, key);
        (void)ConfigTable::longRangeDefault(drive);
        (void)ConfigTable::statusLedDefault(drive);
    }
    // The store is a local object, so the instance pointer must be dropped before it goes out of
    // scope.
    ConfigIni::ReplaceInstance(nullptr);
    return 0;
}
