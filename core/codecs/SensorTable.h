#pragma once

#include <QString>
#include <QVector>

// The sensor description file driver_sensor.h beside the executable: feature
// lines (which sensors offer a feature) and "#define NAME VALUE" definitions,
// among them the DPI register table SENSOR_<sensor>_DPI_<dpi>. It looks like a C
// header but is read by a few fixed line shapes only (see readLine).
//
// The key page and the sensor page each keep a table of their own; the key page
// ignores the feature texts.
class SensorTable
{
public:
    enum Feature { SensorModeSel, LodCal, Ripple, FixLine, MotionSync, MousepadCal, FeatureCount };
    // The shipped header is about 50 KB.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    // "SUPPORT_SENSOR_MODE_SEL" ... "SUPPORT_MOUSEPAD_CAL".
    static QString featureName(Feature feature);
    // <appDir>/driver_sensor.h, or the file a test pinned in its place.
    static QString shippedPath();
    static void pinShippedPath(const QString &path);
    static void unpinShippedPath();

    // Appends the definitions and sets the features of the file at `path`; false
    // when it cannot be opened (the table then stays as it was).
    bool load(const QString &path);
    // One line as read in text mode, with its "\n" when it has one.
    void readLine(const QString &line);

    // Definitions in file order, duplicates included; lookups take the first match.
    const QVector<QString> &defineNames() const { return m_names; }
    const QVector<int> &defineValues() const { return m_values; }

    // The value text of a feature line (a free-form list of sensor ids); empty when absent.
    QString featureText(Feature feature) const { return m_features[feature]; }
    // The feature is on for a sensor whose id occurs in its value text.
    bool supports(Feature feature, const QString &sensorId) const;

    // Some definition name contains "SENSOR_<sensorId>_DPI": the sensor has a register table.
    bool hasSensor(const QString &sensorId) const;

    // Register code of `dpi` for the sensor, or -1 when there is no code that fits
    // 0..maxCode. Without a register table the code is dpi / 50 - 1; with one it is
    // the value of SENSOR_<sensorId>_DPI_<dpi>, or, when the table lacks that DPI,
    // the code of the table's nearest DPI (the lower one on a tie), so a code
    // the sensor does not know is never produced.
    int encodeDpi(const QString &sensorId, int dpi, int maxCode) const;
    // DPI of a register code: (code + 1) * 50 without a register table; with one,
    // the DPI in the name of the first definition of the sensor holding the code,
    // 0 when none holds it (or its name ends in no number).
    int decodeCode(const QString &sensorId, int code) const;

    // Bits in a register code: 10 for the sensors whose codes reach into the
    // stage range byte ("3395", "3950"), 8 for every other sensor.
    static int codeBits(const QString &sensorId);
    static int maxCode(const QString &sensorId) { return (1 << codeBits(sensorId)) - 1; }

private:
    void addDefinition(const QString &name, const QString &valueText);

    QVector<QString> m_names;
    QVector<int> m_values;
    QString m_features[FeatureCount];
};
