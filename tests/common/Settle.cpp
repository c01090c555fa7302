#include "Settle.h"

#include "BuildSpeed.h"
#include "ImageFixtures.h"
#include "PagesShown.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/platform/Clock.h"
#include "hidusb/SimulationControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

namespace
{
// Past the dispatcher's re-read throttle (3 s), for a suite that runs the clock by hand.
const qint64 PastRereadThrottleMs = 3100;
// How often such a suite's clock is moved while the settle waits on it.
const int ClockMoveEveryMs = 400;

QStringList suiteTerm(const SettleRule &rule)
{
    if (rule.also && !rule.also())
        return { QStringLiteral("the suite's own condition") };
    return {};
}

// The terms of the rule that do not hold now, each named for a failure's message.
QStringList standing(const SettleRule &rule)
{
    QStringList left;
    if (QWidget *notice = QApplication::activeModalWidget())
        left << QStringLiteral("notice %1 up").arg(QLatin1String(notice->metaObject()->className()));
    if (!SimulationControl::eventsDelivered())
        left << QStringLiteral("events on their way");
    if (!SimulationControl::libraryIdle())
        left << QStringLiteral("library busy");
    // A worker never started runs no pass either.
    if (workerThread && workerThread->isRunning())
        left << QStringLiteral("worker's pass running");
    if (rule.leavesChangeUnread)
        return left + suiteTerm(rule);
    // A change reported within the re-read throttle is re-read once it has passed, by a
    // pass of the poll, unless a read asked after it brought it: until the poll has
    // decided, that pass may still come, in the middle of what the test does next.
    if (rereadDeferred)
        left << QStringLiteral("re-read put off");
    if (rule.mouseAnswers()) {
        if (SettingsImage::awaitsAnswers())
            left << QStringLiteral("answers awaited");
        if (rereadWhenOnline || deviceStatusChanged)
            left << QStringLiteral("re-read asked");
        // A pass that found the mouse away leaves the poll to bind it again and read it.
        if (deviceOffline && mainPageActive == 1)
            left << QStringLiteral("the mouse still taken for away");
        if (rule.held) {
            const QString difference = firstDifference(SettingsImage::snapshot(), rule.held());
            if (!difference.isEmpty())
                left << QStringLiteral("image not the mouse's (%1)").arg(difference);
        }
    }
    return left + suiteTerm(rule);
}

// Waits until every term holds once, up to the rule's limit; `left` names those that did
// not at the last look.
bool quietOnce(const SettleRule &rule, QStringList *left)
{
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer sinceMoved;
    sinceMoved.start();
    for (;;) {
        *left = standing(rule);
        if (left->isEmpty())
            return true;
        // The limit catches a settle that never comes, not a slow one.
        if (waited.elapsed() >= qint64(rule.limitMs) * SlowBuildFactor)
            return false;
        if (rule.movesClock && Clock::isManual() && sinceMoved.elapsed() >= ClockMoveEveryMs) {
            if (rereadDeferred)
                Clock::advance(PastRereadThrottleMs);
            // Never past an answer the library has due now: on a busy machine its thread
            // may not have run for a while, and the answer, given up, would come late
            // and cost reads again.
            else if (SettingsImage::awaitsAnswers() && SimulationControl::libraryIdle()
                && (!rule.slowAnswersCome || SimulationControl::eventsDelivered()))
                Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
            sinceMoved.restart();
        }
        QTest::qWait(50);
    }
}
} // namespace

void settle(const SettleRule &rule, const QByteArray &log)
{
    QStringList left;
    bool held = quietOnce(rule, &left);
    // A report sent after a slow answer comes after it, maybe after everything else
    // looked quiet; what ran last may have started a pass of the poll.
    if (held) {
        QTest::qWait(100);
        held = quietOnce(rule, &left);
    }
    // What never settled comes first: QTest cuts a long message, and a mix's log is long.
    QVERIFY2(held,
        qPrintable(QStringLiteral("never settled: ") + left.join(QStringLiteral(", ")) + QStringLiteral(" (")
            + QString::fromUtf8(log) + QLatin1Char(')')));
}

void checkShowsTheMouse(
    const SettleRule &rule, const std::function<QMap<QString, QString>()> &shown, const QByteArray &log)
{
    settle(rule, log);
    if (QTest::currentTestFailed() || !rule.mouseAnswers())
        return;
    freshReadShowsTheSame(
        shown, [&] { settle(rule, log); }, log);
}
