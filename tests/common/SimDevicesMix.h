#pragma once

#include "OneTile.h"
#include "PagesShown.h"
#include "Settle.h"
#include "hidusb/FlashDataMap.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QRandomGenerator;

// What a mix test knows of a mouse: what it was told to do.
struct SimMouse {
    QByteArray id;
    bool online = true;
    int profile = 0;
    int battery = 80;
    bool charging = false;
};

// A receiver or a cable, and the mouse behind it; `drive` names the model of the devices
// it takes.
struct SimDevice {
    QByteArray path;
    int mouse;
    bool wired;
    bool plugged;
    int drive = 1;
};

// The frame of the seeded mixes that drive the real top window over several simulated
// mice and receivers, opening one after another while the mice change on their own: what
// the test told each device, the one opened, and the steps common to the mixes. A failed
// check fails the running test and returns early; a caller checks
// QTest::currentTestFailed() before going on.
class SimDevicesMix : public WindowTest
{
protected:
    // The device's own reports must come in real time.
    SimDevicesMix()
        : WindowTest(false)
    {
    }

    // The report rates the mice take, by code, and each in Hz.
    static const int RateCount = 7;
    static const int RateCodes[RateCount];
    static const int RateHz[RateCount];
    static int rateHz(int code);
    static const char *const StageNames[8];
    static const char *const NavButtons[7];

    QList<SimMouse> mice;
    QList<SimDevice> devices;
    // The device the window shows, and whether its mouse has answered since then: the
    // gauge and the profile list show nothing of a mouse before it answers.
    int opened = -1;
    bool answered = false;
    FlashDataMap readBeforeSleep;
    QByteArray log;

    SimMouse &openedMouse() { return mice[devices[opened].mouse]; }
    // The mouse answers through the opened device: a cable always does.
    bool answers() { return devices[opened].wired || openedMouse().online; }
    QString text(const char *label);
    template <typename T> T *frameChild(const char *name) { return ::frameChild<T>(top, name); }
    static FlashDataMap stored(const QByteArray &path);

    // Each device's mouse starts at a random battery level.
    void randomBatteries(QRandomGenerator &random);

    // The one settle's rule for the opened device: its mouse's image compared while it
    // answers.
    SettleRule settleRule();
    // Everything asked has been answered and shown.
    void settle() { ::settle(settleRule(), log); }
    // The window shows what the opened mouse holds (see ::checkShowsTheMouse).
    void checkShowsTheMouse(const std::function<QMap<QString, QString>()> &shown)
    {
        ::checkShowsTheMouse(settleRule(), shown, log);
    }
    // The opened mouse has been read and has named its profile.
    void untilAnswered();

    // What the window must show of the opened mouse: asleep, it holds for the window what
    // was last read of it.
    FlashDataMap heldImage() { return answers() ? stored(devices[opened].path) : readBeforeSleep; }
    // Once the mouse has answered, the image and the sensor page's stage are `held`'s.
    void checkImageAndStage(const FlashDataMap &held);
    // The header's battery level and link icon: the unknown mark and the off-line mark
    // before the mouse has answered.
    void checkHeader();

    // Start-up with two mice of two models, each on its own receiver, both listed; the
    // first one was listed at the start.
    void startWithTwoModels();
    // The same, then the first one opened, until its mouse has answered.
    void openTheFirstOfTwoModels();

    // A click on the device's tile, as a user opens it, until the window shows it and no
    // dialog is left; the tile may take up to `tileWaitMs` to be listed.
    void open(int index, int tileWaitMs = 0);
    // The butler's answers at an opening, beyond the wait notice and the offline notice.
    virtual void answersAtOpening() { }

    // The listed devices a user can open: a tile of a mouse away, beside a listed one of
    // its model that answers, asks whether to pair again rather than open.
    QList<int> openable();
    // One of them, drawn at random, opened.
    void openAtRandom(QRandomGenerator &random, int tileWaitMs = 0);
    // Back at the list, one opened (each mix goes there its own way).
    virtual void reopen(QRandomGenerator &random) = 0;

    // One of the mouse's own changes, by `step`: 0 its stage button, 1 its report rate (one
    // of the first `rates` codes), 2 its profile button, 3 its battery, 4 asleep or awake
    // (on a receiver), 5 settings made elsewhere; each when it applies now. The changes
    // to the settings start from `held`, what the mouse holds.
    bool isMouseOwnChange(int step);
    void mouseOwnChange(int step, QRandomGenerator &random, int rates, FlashDataMap held);
    // What else the settings made elsewhere change, drawn after the rest.
    virtual void madeElsewhereToo(FlashDataMap &, QRandomGenerator &) { }
    // The cable of the opened mouse's model, `devices[cable]`, put in or pulled out while
    // the window shows the mouse: the window follows the mouse to it (and the mouse is read
    // through it when `readThere`), or goes back to the list when it showed the cable.
    void cableInOrOut(int cable, bool readThere, QRandomGenerator &random);
};
