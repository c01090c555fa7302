#include "core/codecs/SensorTable.h"

#include "core/platform/AppPaths.h"
#include "io/BoundedFile.h"

#include <QFile>
#include <QStringList>

namespace
{

const char *const featureNames[SensorTable::FeatureCount] = {
    "SUPPORT_SENSOR_MODE_SEL",
    "SUPPORT_LOD_CAL",
    "SUPPORT_RIPPLE",
    "SUPPORT_FIXLINE",
    "SUPPORT_MOTION_SYNC",
    "SUPPORT_MOUSEPAD_CAL",
};

QString dpiPrefix(const QString &sensorId)
{
    return QStringLiteral("SENSOR_") + sensorId + QStringLiteral("_DPI");
}

// Text that is not a number reads as 0; blanks and the line end around it are ignored.
int readNumber(QString text)
{
    text.remove(QLatin1Char('\n'));
    text = text.trimmed();
    bool ok = false;
    int value = 0;
    if (text.contains(QLatin1String("0x"))) {
        if (text.startsWith(QLatin1String("0x")))
            value = text.mid(2).toInt(&ok, 16);
    } else {
        value = text.toInt(&ok, 10);
    }
    return ok ? value : 0;
}

// The DPI a register-table name stands for: the decimal number after "_DPI_"; 0 when none.
int dpiOfName(const QString &name, const QString &prefix)
{
    const QString rest = name.mid(name.indexOf(prefix) + prefix.size());
    if (!rest.startsWith(QLatin1Char('_')))
        return 0;
    return rest.mid(1).toInt();
}

} // namespace

QString SensorTable::featureName(Feature feature)
{
    return QString::fromLatin1(featureNames[feature]);
}

namespace
{
QString pinnedPath;
} // namespace

QString SensorTable::shippedPath()
{
    if (!pinnedPath.isEmpty())
        return pinnedPath;
    return AppDir() + QStringLiteral("/driver_sensor.h");
}

void SensorTable::pinShippedPath(const QString &path)
{
    pinnedPath = path;
}

void SensorTable::unpinShippedPath()
{
    pinnedPath.clear();
}

bool SensorTable::load(const QString &path)
{
    const BoundedFile::Result file = BoundedFile::read(path, MaxFileBytes);
    if (!file.ok())
        return false;
    // Windows line ends become "\n", which the line shapes rely on.
    QByteArray text = file.bytes;
    text.replace("\r\n", "\n");
    int start = 0;
    while (start < text.size()) {
        int end = text.indexOf('\n', start);
        end = end < 0 ? text.size() : end + 1;
        readLine(QString::fromUtf8(text.constData() + start, end - start));
        start = end;
    }
    return true;
}

// Words are separated by blanks only; a word may hold tabs, which separate a
// definition's name from its value inside the word.
void SensorTable::readLine(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() == 2) {
        const QString &word = words.at(1);
        const QStringList parts = word.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        for (int f = 0; f < FeatureCount; ++f) {
            if (!word.contains(QLatin1String(featureNames[f])))
                continue;
            if (parts.size() >= 2) {
                QString value = parts.at(1);
                value.remove(QLatin1Char('\n'));
                m_features[f] = value;
            }
            return;
        }
        // A two-word definition must end at its value: "NAME<tab>VALUE<line end>".
        if (words.at(0) == QLatin1String("#define") && parts.size() >= 2
            && parts.at(1).contains(QLatin1Char('\n')))
            addDefinition(parts.at(0), parts.at(1));
        return;
    }
    if (words.size() == 3) {
        const QString &third = words.at(2);
        if (!third.contains(QLatin1String("//")) && !third.contains(QLatin1Char('\n')))
            return;
        const QStringList parts = words.at(1).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (parts.size() == 2) // "NAME<tab>VALUE //comment": the third word is the comment
            addDefinition(parts.at(0), parts.at(1));
        else if (parts.size() == 1) // "NAME VALUE"
            addDefinition(parts.at(0), third);
    }
}

// Hexadecimal is read wherever the value says "0x", also before a comment: a
// hex code read as decimal would turn into register code 0.
void SensorTable::addDefinition(const QString &name, const QString &valueText)
{
    m_names.append(name);
    m_values.append(readNumber(valueText));
}

bool SensorTable::supports(Feature feature, const QString &sensorId) const
{
    return m_features[feature].contains(sensorId);
}

bool SensorTable::hasSensor(const QString &sensorId) const
{
    const QString prefix = dpiPrefix(sensorId);
    for (const QString &name : m_names) {
        if (name.contains(prefix))
            return true;
    }
    return false;
}

int SensorTable::encodeDpi(const QString &sensorId, int dpi, int maxCode) const
{
    const auto fits = [maxCode](int code) { return code >= 0 && code <= maxCode; };
    if (!hasSensor(sensorId)) {
        const int code = dpi / 50 - 1;
        return fits(code) ? code : -1;
    }

    const QString entryPrefix = dpiPrefix(sensorId) + QLatin1Char('_');
    const int exact = m_names.indexOf(entryPrefix + QString::number(dpi));
    if (exact >= 0)
        return fits(m_values.at(exact)) ? m_values.at(exact) : -1;

    int best = -1;
    int bestDpi = 0;
    for (int i = 0; i < m_names.size(); ++i) {
        const QString &name = m_names.at(i);
        if (!name.startsWith(entryPrefix) || !fits(m_values.at(i)))
            continue;
        bool isNumber = false;
        const int entryDpi = name.mid(entryPrefix.size()).toInt(&isNumber);
        if (!isNumber)
            continue;
        // In 64 bits: a table DPI of -2147483648 minus the wanted DPI does not fit an int.
        const qint64 distance = qAbs(qint64(entryDpi) - dpi);
        const qint64 bestDistance = qAbs(qint64(bestDpi) - dpi);
        if (best < 0 || distance < bestDistance || (distance == bestDistance && entryDpi < bestDpi)) {
            best = i;
            bestDpi = entryDpi;
        }
    }
    return best < 0 ? -1 : m_values.at(best);
}

int SensorTable::decodeCode(const QString &sensorId, int code) const
{
    const QString prefix = dpiPrefix(sensorId);
    bool sensorListed = false;
    for (int i = 0; i < m_names.size(); ++i) {
        if (!m_names.at(i).contains(prefix))
            continue;
        sensorListed = true;
        if (m_values.at(i) == code)
            return dpiOfName(m_names.at(i), prefix);
    }
    return sensorListed ? 0 : (code + 1) * 50;
}

int SensorTable::codeBits(const QString &sensorId)
{
    return sensorId == QLatin1String("3395") || sensorId == QLatin1String("3950") ? 10 : 8;
}
