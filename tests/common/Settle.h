#pragma once

#include "hidusb/FlashDataMap.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>

// What a suite's window settles on, beyond what every settle waits for. The rule of
// settling is written once, in settle(): a suite says only what differs for it.
struct SettleRule {
    // The opened mouse answers now; unset, it does. A mouse that does not (asleep) owes no
    // answer and no re-read until it wakes, and the window keeps what it read before.
    std::function<bool()> answers;
    // What the opened mouse holds; unset, the image is not compared.
    std::function<FlashDataMap()> held;
    // What else must hold (a flood over, the profile list enabled, no upgrade running).
    std::function<bool()> also;
    // The longest wait, for each of the settle's two looks.
    int limitMs = 15000;
    // The suite runs the window's clock by hand: the settle moves it on past the re-read
    // throttle and the answer limit whenever a re-read put off or an answer waits on it.
    bool movesClock = false;
    // With movesClock: an answer on its way (slow on purpose, in real time) comes before
    // the clock moves past its limit; only an answer that will never come is given up.
    bool slowAnswersCome = false;
    // The test leaves a change the mouse reported unread on purpose (the poll held, the
    // window about to leave the mouse, a step timed on its own): no answer, re-read or
    // image is waited for, whatever the image holds.
    bool leavesChangeUnread = false;

    bool mouseAnswers() const { return !answers || answers(); }
};

// Waits, in real time, until nothing stands and nothing is on its way: no notice up, no
// answer awaited, no re-read put off or asked, every event delivered, the worker's pass
// finished and the library idle, and, where the mouse answers, the window no longer
// taking it for away and its image what the mouse holds; then once more after a pause,
// as what ran last may have started new work. Fails the running test, naming `log` and
// each term that did not hold.
void settle(const SettleRule &rule, const QByteArray &log);

// The window shows what the mouse holds: once settled, its image is what the mouse holds
// byte for byte (as the rule's `held` says), and a fresh read of the mouse changes nothing
// `shown` lists (pagesShown for the pages alone). Where the mouse does not answer,
// settling is all it checks.
void checkShowsTheMouse(
    const SettleRule &rule, const std::function<QMap<QString, QString>()> &shown, const QByteArray &log);
