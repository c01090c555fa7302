#pragma once

// The ways a firmware run ends that the repair dialog and the settings page's update
// share, on the repair of a failed receiver (its record standing, the receiver in boot
// mode, its mouse on the cable, both images): one table, to which each dialog's test
// adds the endings of its own.
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <QTest>

namespace FlashEndings
{
// ending: what the test does; result: the message ("Success", "Fail", "RecordRefused",
// "RecordKept": all flashed, the record kept, or "MouseLeft": the receiver flashed and the
// mouse's image left for the record kept; the last three name the config folder, in each
// dialog's own words) and the progress shown, empty when nothing ran; flashes: the images
// the library was handed; recordStays: the key file as it was, or without a record;
// bootDevices: the devices left in boot mode; buttonShown: the device list's repair button
// once the dialog is answered; atOnce: OK clicked the moment the ending shows, before
// anything else of the run has come, rather than once everything has settled.
inline void addColumns()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("flashes");
    QTest::addColumn<bool>("recordStays");
    QTest::addColumn<int>("bootDevices");
    QTest::addColumn<bool>("buttonShown");
    QTest::addColumn<bool>("atOnce");
}

// A row answered once everything has settled, and, where the run shows an ending, again
// answered at once: the first click is the answer either way.
inline void addRow(const char *name, const QString &ending, const QString &result, int flashes,
    bool recordStays, int bootDevices, bool buttonShown)
{
    QTest::newRow(name) << ending << result << flashes << recordStays << bootDevices << buttonShown << false;
    if (!result.isEmpty())
        QTest::newRow(qPrintable(QString::fromLatin1(name) + ", OK at once"))
            << ending << result << flashes << recordStays << bootDevices << buttonShown << true;
}

inline void addSharedRows()
{
    addRow("success", "success", "Success 100", 2, false, 0, false);
    addRow("failure", "failure", "Fail 10", 1, true, 1, true);
    // A folder that takes no write repairs under the record standing and tells the
    // record it kept; the mouse image would follow, but no record of it could stand.
    addRow("standing record, key folder read-only", "read-only", "MouseLeft 100", 1, true, 0, false);
    addRow("standing record, Software a link", "link", "MouseLeft 100", 1, true, 0, false);
    // Made read-only during the receiver's flash, after its start.
    addRow("repaired, record kept", "kept", "MouseLeft 100", 1, true, 0, false);
    addRow("silent library", "silent", "Fail 0", 1, true, 1, true);
    addRow("closed before the start", "close", QString(), 0, true, 1, true);
}

// The message's tone: "red" for a failure, "green" for a success, "amber" for a result
// that is not whole.
inline QString messageTone(QLabel *message)
{
    message->ensurePolished();
    const QColor colour = message->palette().color(QPalette::WindowText);
    return colour == QColor(255, 0, 0)  ? QStringLiteral("red")
        : colour == QColor(80, 240, 0)  ? QStringLiteral("green")
        : colour == QColor(255, 180, 0) ? QStringLiteral("amber")
                                        : colour.name();
}

// The tone a result of the table is told in.
inline QString toneOf(const QString &message)
{
    if (message == QLatin1String("MouseLeft"))
        return QStringLiteral("amber");
    if (message == QLatin1String("Success") || message == QLatin1String("RecordKept"))
        return QStringLiteral("green");
    return QStringLiteral("red");
}

// The tone of a bar standing at 100: "green" for a whole run, "amber" for one that left
// the mouse, read off its left end as painted.
inline QString barTone(QProgressBar *bar)
{
    const QImage painted = bar->grab().toImage();
    const QColor chunk = painted.pixelColor(8, painted.height() / 2);
    if (chunk.red() > 120 && chunk.green() > 60 && chunk.blue() < 60)
        return QStringLiteral("amber");
    if (chunk.green() > 90 && chunk.red() < 60 && chunk.blue() < 60)
        return QStringLiteral("green");
    return chunk.name();
}
} // namespace FlashEndings
