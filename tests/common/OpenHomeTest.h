#pragma once

#include "OneTile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct FlashDataMap;

// The frame of the suites that open the plugged receiver from the device list and check
// what the configuration window then shows and keeps: the window test's frame, with the
// home page's values and the openings those suites share.
class OpenHomeTest : public WindowTest
{
    Q_OBJECT

protected:
    using WindowTest::WindowTest;

    // The receiver the default devices list, with its mouse "mouse1".
    static const QByteArray Receiver;

    QString text(const char *label);
    // DPI, report rate, lift-off, debounce and profile, as the home page shows them.
    QStringList homeValues();

    // The first tile opened and its mouse read: held is what the mouse holds, and the
    // image the pages show from.
    void openFirstTileAndRead(FlashDataMap *held);

    // Opens the listed device at path and waits until its opening is over: read when its
    // mouse answers, shown from its cache or the factory values when it sleeps.
    void openTileOf(const QByteArray &path);

    // A click on the listed device at path, until its wait notice has shown and gone.
    void clickTileUntilTheWaitIsOver(const QByteArray &path);

    // The settings page's factory reset, confirmed; the mouse falls asleep before its new
    // image is read, and nothing asks for it again (the online poll stops).
    void resetAndSleepBeforeTheRead();
};
