// driver_sensor.h: the define table, the feature lists, and the DPI codes it gives.
#include "FuzzSupport.h"
#include "core/codecs/SensorTable.h"

#include <QSet>

// Loads the input as a sensor table and, if it loads, collects sensor ids from the table's own
// text and runs the feature, sensor and DPI queries on each. The answers are discarded, so nothing
// here checks that they are right.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    const QString path
        = FuzzSupport::writeScratch(QStringLiteral("driver_sensor.h"), FuzzSupport::bytes(data, size));
    SensorTable table;
    if (!table.load(path))
        return 0;

    // Sensor ids as the device table names them: the features' lists and the defines'.
    QSet<QString> sensors { QStringLiteral("3395"), QStringLiteral("3950"), QString() };
    for (int f = 0; f < SensorTable::FeatureCount; ++f)
        for (const QString &id : table.featureText(SensorTable::Feature(f)).split(QLatin1Char(',')))
            sensors.insert(id.trimmed());
    for (const QString &name : table.defineNames()) {
        const QStringList parts = name.split(QLatin1Char('_'));
        // A name such as DPI_3395_X yields 3395; one without an underscore yields no id.
        if (parts.size() > 1)
            sensors.insert(parts.at(1));
        // Tested after the insert, so defines stop at 65 ids; if the feature lists alone gave
        // more, the loop ends after one name.
        if (sensors.size() > 64)
            break;
    }
    for (const QString &id : sensors) {
        for (int f = 0; f < SensorTable::FeatureCount; ++f)
            (void)table.supports(SensorTable::Feature(f), id);
        (void)table.hasSensor(id);
        const int maxCode = SensorTable::maxCode(id);
        for (int dpi : { -1, 0, 50, 400, 800, 26000, 100000 }) {
            const int code = table.encodeDpi(id, dpi, maxCode);
            (void)table.decodeCode(id, code);
        }
        // Both ends of the range 0 to maxCode, and the neighbour outside each.
        for (int code : { -1, 0, 1, maxCode, maxCode + 1 })
            (void)table.decodeCode(id, code);
    }
    return 0;
}
