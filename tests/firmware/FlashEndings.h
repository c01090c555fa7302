#pragma once

// The ways a firmware run ends that the repair dialog and the settings page's update
// share, on the repair of a failed receiver (its record standing, the receiver in boot
// mode, its mouse on the cable, both images): one table, to which each dialog's test
// adds the endings of its own.
#include <QString>
#include <QTest>

namespace FlashEndings
{
// ending: what the test does; result: the message ("Success", "Fail", "RecordKept" or
// "RecordRefused", the last two naming the config folder, a record kept in each dialog's
// own words) and the progress shown, empty
// when nothing ran; flashes: the images the library was handed; recordStays: the key
// file as it was, or without a record; bootDevices: the devices left in boot mode;
// buttonShown: the device list's repair button once the dialog is answered.
inline void addColumns()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("flashes");
    QTest::addColumn<bool>("recordStays");
    QTest::addColumn<int>("bootDevices");
    QTest::addColumn<bool>("buttonShown");
}

inline void addSharedRows()
{
    QTest::newRow("success") << "success"
                             << "Success 100" << 2 << false << 0 << false;
    QTest::newRow("failure") << "failure"
                             << "Fail 10" << 1 << true << 1 << true;
    // A folder that takes no write repairs under the record standing and tells the
    // record it kept; the mouse image would follow, but no record of it could stand.
    QTest::newRow("standing record, key folder read-only") << "read-only"
                                                           << "RecordKept 100" << 1 << true << 0 << false;
    QTest::newRow("standing record, Software a link") << "link"
                                                      << "RecordKept 100" << 1 << true << 0 << false;
    // Made read-only during the receiver's flash, after its start.
    QTest::newRow("repaired, record kept") << "kept"
                                           << "RecordKept 100" << 1 << true << 0 << false;
    QTest::newRow("silent library") << "silent"
                                    << "Fail 0" << 1 << true << 1 << true;
    QTest::newRow("closed before the start") << "close" << QString() << 0 << true << 1 << true;
}
} // namespace FlashEndings
