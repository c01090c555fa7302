/*
 * Looks up model data in the device table and builds a new mouse's settings from it. The
 * constructor reads the table into m_ini, and later lookups work on that copy, so a change to the
 * file needs a new object to be seen. Lookups pass through list(), which splits at commas, trims
 * and decodes; value() joins the items again, and the numeric getters hand that text to
 * parseNumber(). factoryImage() combines these steps into a complete FlashDataMap. Missing or
 * unreadable entries do not raise an error but end as empty text, 0, -1 or a default.
 */
#include "SimDeviceTable.h"

#include "io/IniFile.h"

#include <QCoreApplication>
#include <cstring>

namespace
{

// The keys stored as Base64 text in the device table.
bool isEncoded(const QString &key)
{
    // The match is exact and case-sensitive. A key left out of this list comes back from list() as
    // the raw Base64 text.
    static const QStringList keys = { "VID", "USB_PID", "Wireless_PID", "Wireless2_PID", "Wireless4_PID",
        "Wireless8_PID", "CID", "MM", "DM", "D2M", "D4M", "D8M", "Sensor" };
    return keys.contains(key);
}

// Reads "0x11" as 17 and "11" as 11. Text that does not parse gives 0, so a caller cannot tell a
// missing number from a stored 0.
int parseNumber(const QString &text)
{
    bool ok = false;
    const QString t = text.trimmed();
    const int value
        = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toInt(&ok, 16) : t.toInt(&ok, 10);
    return ok ? value : 0;
}

// Press, then release in reverse order, 10 ms apart, as the key page builds them.
void buildCombination(const QString &text, KeyEventsRecord *record)
{
    // Unused event slots stay zero, and text without a known key leaves a record whose count is 0.
    std::memset(record, 0, sizeof(KeyEventsRecord));
    struct Key {
        uint8_t type;
        uint16_t code;
    };
    QList<Key> keys;
    // A part that is no modifier, letter or digit, such as "F5", is skipped and the remaining
    // parts still count.
    for (const QString &part : text.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        static const QStringList modifiers = { "Ctrl", "Shift", "Alt", "Win" };
        const int modifier = modifiers.indexOf(name);
        // A modifier becomes one bit by its place in the list: Ctrl 1, Shift 2, Alt 4, Win 8.
        // Letters and digits become USB HID keyboard usages: A is 4, C is 6, 1 is 0x1E, and 0
        // comes after 9 at 0x27.
        if (modifier >= 0)
            keys.append({ uint8_t(KeyEventType::Modifier), uint16_t(1 << modifier) });
        else if (name.size() == 1 && name.at(0).isLetter())
            keys.append(
                { uint8_t(KeyEventType::Keyboard), uint16_t(4 + name.at(0).toUpper().unicode() - 'A') });
        else if (name.size() == 1 && name.at(0).isDigit())
            keys.append({ uint8_t(KeyEventType::Keyboard),
                uint16_t(name.at(0) == QLatin1Char('0') ? 0x27 : 0x1E + name.at(0).unicode() - '1') });
    }
    // Keys after the third are dropped, which limits the record to six events.
    const int n = qMin(keys.size(), 3);
    record->count = uint8_t(2 * n);
    // Fills the record from both ends. For "Ctrl+C", n is 2: events 0 and 1 press Ctrl and C,
    // event 2 releases C and event 3 releases Ctrl.
    for (int i = 0; i < n; ++i) {
        record->events[i] = { uint8_t(KeyEventAction::Press), keys[i].type, keys[i].code, 10 };
        record->events[2 * n - 1 - i] = { uint8_t(KeyEventAction::Release), keys[i].type, keys[i].code, 10 };
    }
}

} // namespace

// The folder comes from QCoreApplication, so the application object has to exist before this runs.
SimDeviceTable::SimDeviceTable()
    : SimDeviceTable(QCoreApplication::applicationDirPath() + QStringLiteral("/usersetting/Config.ini"))
{
}

// The same table the application reads, under the same bound.
SimDeviceTable::SimDeviceTable(const QString &path)
    : m_ini(IniFile(path, true).read())
{
}

QStringList SimDeviceTable::list(const QString &group, const QString &key) const
{
    // Empty items between commas are kept, because callers pick items by position.
    QStringList items = m_ini.text(group, key).split(QLatin1Char(','));
    for (QString &item : items) {
        item = item.trimmed();
        // Decoded as the application's store decodes them: line breaks and spaces dropped,
        // so model names compare equal on both sides.
        if (isEncoded(key))
            item = QString::fromUtf8(QByteArray::fromBase64(item.toLatin1()))
                       .remove(QLatin1Char('\n'))
                       .remove(QLatin1Char(' '));
    }
    // Splitting an empty text yields one empty item. Clearing it lets callers treat an absent key
    // as an empty list.
    if (items.size() == 1 && items.first().isEmpty())
        items.clear();
    return items;
}

QString SimDeviceTable::value(const QString &group, const QString &key) const
{
    // A single item comes back unchanged. Several items come back as "a, b", which parseNumber()
    // turns into 0, so numeric getters need a key with one item.
    return list(group, key).join(QStringLiteral(", "));
}

uint8_t SimDeviceTable::cid() const
{
    return uint8_t(parseNumber(value("Option", "CID")));
}

uint8_t SimDeviceTable::mid(int drive) const
{
    return uint8_t(parseNumber(value(QStringLiteral("Drive%1").arg(drive), "MID")));
}

QString SimDeviceTable::vendorId() const
{
    return value("Option", "VID");
}

QString SimDeviceTable::productId(const QString &key) const
{
    // Takes the first item when the table lists several, and gives an empty string when it lists
    // none.
    return list("Option", key).value(0);
}

QString SimDeviceTable::receiverPidKey(int receiverClass) const
{
    // A class other than 1, 2 or 4, including the 0 of a wired device, falls to the key of class
    // 8.
    switch (receiverClass) {
    case 1:
        return QStringLiteral("Wireless_PID");
    case 2:
        return QStringLiteral("Wireless2_PID");
    case 4:
        return QStringLiteral("Wireless4_PID");
    default:
        return QStringLiteral("Wireless8_PID");
    }
}

QString SimDeviceTable::mouseModel(int drive) const
{
    return value(QStringLiteral("Drive%1").arg(drive), "MM");
}

QString SimDeviceTable::receiverModel(int drive, int receiverClass) const
{
    // Class 1 has no digit in its key; class 4 gives "D4M". Unlike in receiverPidKey(), an unknown
    // class is not mapped to 8 here.
    const QString key = receiverClass == 1 ? QStringLiteral("DM") : QStringLiteral("D%1M").arg(receiverClass);
    return value(QStringLiteral("Drive%1").arg(drive), key);
}

int SimDeviceTable::driveCount() const
{
    return parseNumber(value("Option", "DeviceTotal"));
}

int SimDeviceTable::statusLedDefault(int drive) const
{
    const QStringList items = list(QStringLiteral("Drive%1").arg(drive), "Adveanced");
    bool ok = false;
    // The option is the second item of the list and longRangeDefault() reads the first. Both use
    // toInt() rather than parseNumber(), so that a missing item gives -1 and not 0.
    const int option = items.value(1).toInt(&ok);
    return ok && option >= 1 && option <= 3 ? option : -1;
}

int SimDeviceTable::longRangeDefault(int drive) const
{
    const QStringList items = list(QStringLiteral("Drive%1").arg(drive), "Adveanced");
    bool ok = false;
    const int mode = items.value(0).trimmed().toInt(&ok);
    return ok && (mode == 0 || mode == 1) ? mode : -1;
}

FlashDataMap SimDeviceTable::factoryImage(int drive) const
{
    const QString group = QStringLiteral("Drive%1").arg(drive);
    FlashDataMap image;
    // Fields not set below, such as keys the table does not name, stay zero.
    std::memset(&image, 0, sizeof(image));
    image.reportRate = 1; // 1000 Hz
    image.liftOffDistance = 1;
    image.debounceMs = 4;
    image.motionSync = 1;
    image.sleepTime = 6;
    image.performanceTime = 1;
    image.dpiLedMode = 1;
    image.dpiLedBrightness = 128;
    image.dpiLedSpeed = 3;
    image.dpiLedOn = 1;
    image.lightMode = 1;
    image.lightR = 255;
    image.lightG = 64;
    image.lightB = 0;
    image.lightSpeed = 4;
    image.lightBrightness = 9;
    image.lightOn = 1;

    const QString sensor = value(group, "Sensor");
    const bool wideCodes = sensor == QLatin1String("3395") || sensor == QLatin1String("3950");
    const QStringList range = list(group, "DPIRange");
    // DPIRange holds triples of low, high and step, and its last item selects the bits for the
    // doubled step. Anything but 0x11 there, or no list, means 0x22.
    const int pairBits = range.isEmpty() ? 0x22 : parseNumber(range.last()) == 0x11 ? 0x11 : 0x22;
    const QStringList grades = list(group, "DPIGrade");
    const QStringList colours = list(group, "DPIColor");
    // A missing DPIMaxGrade parses as 0 and is raised to one stage.
    const int stages = qBound(1, parseNumber(value(group, "DPIMaxGrade")), FlashDataMap::StageCount);
    image.dpiStageCount = uint8_t(stages);
    // Stages above the stage count are filled too, so they hold usable values if the count is
    // raised later.
    for (int i = 0; i < FlashDataMap::StageCount; ++i) {
        // The lower limit of 50 keeps the code computed below from going under 0.
        const int dpi = qMax(50, parseNumber(grades.value(i, QStringLiteral("800"))));
        // The finest step of the range the value lies in, else the coarsest that fits.
        int step = 200;
        // The bound r + 2 leaves out an incomplete triple, such as the single item after the last
        // one.
        for (int r = 0; r + 2 < range.size(); r += 3) {
            if (dpi >= parseNumber(range[r]) && dpi <= parseNumber(range[r + 1])) {
                step = parseNumber(range[r + 2]);
                break;
            }
        }
        const int m = step <= 50 ? 1 : step <= 100 ? 2 : 4;
        const int stepBits = m == 1 ? 0x00 : m == 2 ? pairBits : 0x33;
        // The code counts units of 50 * m, starting from 0. With a step of 50, 1600 dpi gives 1600
        // / 50 - 1 = 31; with a step of 100, 12000 dpi gives 119. A value between two units is
        // rounded down. The upper bound is ten bits for the wide sensors and eight for the others.
        const int code = qBound(0, dpi / (50 * m) - 1, wideCodes ? 0x3FF : 0xFF);
        DpiStage &s = image.dpiStage[i];
        SetStageCode(&s, code, uint8_t(stepBits), wideCodes);
        // Colours form one flat list, three items to a stage: stage 2 reads items 6, 7 and 8.
        // Missing items make the stage white.
        s.red = uint8_t(parseNumber(colours.value(3 * i, "255")));
        s.green = uint8_t(parseNumber(colours.value(3 * i + 1, "255")));
        s.blue = uint8_t(parseNumber(colours.value(3 * i + 2, "255")));
    }
    // Starts on the second stage, or on the first when it is the single one.
    image.dpiStageCurrent = uint8_t(qMin(1, stages - 1));

    // The table may name more keys than the image holds; never build past key 16.
    const int keys = qBound(0, parseNumber(value(group, "KeyNumber")), int(FlashDataMap::KeyCount));
    for (int k = 0; k < keys; ++k) {
        // The table numbers keys from 1, the image from 0: KeyParam1 fills keyFunction[0].
        const QStringList param = list(group, QStringLiteral("KeyParam%1").arg(k + 1));
        KeyFunction &f = image.keyFunction[k];
        f.kind = uint8_t(parseNumber(param.value(0)));
        f.p1 = uint8_t(parseNumber(param.value(1)));
        f.p2 = uint8_t(parseNumber(param.value(2)));
        if (f.kind == uint8_t(KeyFunctionKind::KeyEvents))
            buildCombination(param.value(3), &image.keyEvents[k]);
    }
    return image;
}
