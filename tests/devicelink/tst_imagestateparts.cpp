// The value types the settings image keeps its state in, each on its own: no device
// library, no clock, only the times and counters a test hands them.
#include "ImageFixtures.h"
#include "core/devicelink/FirmwareHold.h"
#include "core/devicelink/ImageBinding.h"
#include "core/devicelink/ImageOwnership.h"
#include "core/devicelink/ReadBook.h"
#include "core/devicelink/ReportedChanges.h"
#include "core/devicelink/ResetTracker.h"
#include "core/devicelink/StateQuestions.h"

#include <QtTest>
#include <cstring>

namespace
{
constexpr qint64 Limit = ReadBook::AnswerLimitMs;

DeviceAllInfo device(const QString &path, QList<uint8_t> address = {})
{
    DeviceAllInfo info;
    info.path = path;
    info.receiverAddress = address;
    return info;
}

QList<quint64> ids(const std::deque<ReadTicket> &tickets)
{
    QList<quint64> out;
    for (const ReadTicket &ticket : tickets)
        out.append(ticket.id);
    return out;
}

// The bytes a write sets, as the settings image works them out.
std::vector<bool> bytesSet(std::size_t first, std::size_t count)
{
    std::vector<bool> set(FlashDataMapSize, false);
    for (std::size_t at = first; at < first + count; ++at)
        set[at] = true;
    return set;
}
} // namespace

class TestImageStateParts : public QObject
{
    Q_OBJECT

private slots:
    void answerLimit_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("busy");
        QTest::addColumn<bool>("past");
        QTest::newRow("at the limit") << Limit << qint64(0) << false;
        QTest::newRow("just past") << Limit + 1 << qint64(0) << true;
        QTest::newRow("held time not counted") << Limit + 500 << qint64(500) << false;
        QTest::newRow("past beside held time") << Limit + 501 << qint64(500) << true;
    }
    void answerLimit()
    {
        QFETCH(qint64, now);
        QFETCH(qint64, busy);
        QFETCH(bool, past);
        QCOMPARE(ReadBook::pastAnswerLimit(0, 0, now, busy), past);
    }

    // Time inside the library's callback is counted as held, also while it lasts.
    void heldTimeOfCallbacks()
    {
        ReadBook book;
        QVERIFY(!book.inCallback());
        book.callbackStarted(100);
        QVERIFY(book.inCallback());
        QCOMPARE(book.busyAt(400), qint64(300));
        book.callbackEnded(700);
        QVERIFY(!book.inCallback());
        QCOMPARE(book.busyAt(5000), qint64(600));
        // A read asked after the hold counts from the hold it has seen.
        const ReadTicket ticket = book.ask(1000);
        QCOMPARE(ticket.busyAtAsk, qint64(600));
        QCOMPARE(ticket.generation, book.generation);
    }

    // Reads past the limit are given up in the order asked, and a read is owed; the lost
    // are forgotten only once nothing is on its way and the newest is past twice the limit.
    void overdueReadsGoToLost()
    {
        ReadBook book;
        book.ask(0);
        book.ask(2000);
        book.giveUpOverdue(Limit);
        QCOMPARE(book.reads.size(), std::size_t(2));
        QVERIFY(!book.readOwed);

        book.giveUpOverdue(Limit + 1);
        QCOMPARE(ids(book.lost), QList<quint64>({ 1 }));
        QCOMPARE(ids(book.reads), QList<quint64>({ 2 }));
        QVERIFY(book.readOwed);
        QVERIFY(book.onTheirWay());

        // Read 2 is lost at 5001; both are kept until read 2 is past twice the limit.
        book.giveUpOverdue(2000 + 2 * Limit);
        QCOMPARE(ids(book.lost), QList<quint64>({ 1, 2 }));
        QVERIFY(book.reads.empty());
        book.giveUpOverdue(2000 + 2 * Limit + 1);
        QVERIFY(book.lost.empty());
        QVERIFY(!book.onTheirWay());
    }

    void lostReadsAreBounded()
    {
        ReadBook book;
        for (std::size_t i = 0; i < ReadBook::LostReadsKept + 3; ++i)
            book.ask(qint64(i));
        book.giveUpAll();
        QVERIFY(book.reads.empty());
        QCOMPARE(book.lost.size(), ReadBook::LostReadsKept + 3);
        // Only the newest are kept: the oldest would answer first, if at all.
        book.giveUpOverdue(0);
        QCOMPARE(book.lost.size(), ReadBook::LostReadsKept);
        QCOMPARE(book.lost.front().id, quint64(4));
    }

    // Only reads of the image as it stands and within the limit bring it as it is now.
    void currentReadsCountTheImageAsItStands()
    {
        ReadBook book;
        book.ask(0);
        ++book.generation;
        book.ask(1000);
        book.ask(2000);
        QCOMPARE(book.currentReads(2500), std::ptrdiff_t(2));
        QCOMPARE(book.currentReads(Limit + 1001), std::ptrdiff_t(1));
        QVERIFY(book.listed(1));
        QVERIFY(!book.listed(4));
        book.dropAll();
        QVERIFY(!book.listed(1));
        QCOMPARE(book.currentReads(2500), std::ptrdiff_t(0));
    }

    // The reads a binding left go back to the same device only (the same path behind
    // another receiver is another mouse), oldest first, while they may still answer.
    void readsLeftByABinding()
    {
        ReadBook book;
        const DeviceAllInfo first = device(QStringLiteral("a"), { 1, 2, 3 });
        const DeviceAllInfo other = device(QStringLiteral("a"), { 4, 5, 6 });
        const std::deque<ReadTicket> late { ReadTicket { 3, 0, 1000, 0 }, ReadTicket { 1, 0, 0, 0 } };
        book.keepLeft(first, late, 1000);
        book.keepLeft(other, { ReadTicket { 2, 0, 500, 0 } }, 1000);
        QCOMPARE(book.leftReads.size(), std::size_t(3));

        // Read 1 may answer until twice the limit after it was asked.
        QCOMPARE(ids(book.takeLeftBy(first, 2 * Limit)), QList<quint64>({ 1, 3 }));
        QCOMPARE(book.leftReads.size(), std::size_t(1));
        // Past twice the limit a left read no longer answers, and is forgotten unreturned.
        QVERIFY(book.takeLeftBy(other, 500 + 2 * Limit + 1).empty());
        QVERIFY(book.leftReads.empty());
    }

    void readsLeftAreBounded()
    {
        ReadBook book;
        std::deque<ReadTicket> many;
        for (quint64 id = 1; id <= ReadBook::LeftReadsKept + 5; ++id)
            many.push_back(ReadTicket { id, 0, 0, 0 });
        const DeviceAllInfo mouse = device(QStringLiteral("m"));
        book.keepLeft(mouse, many, 0);
        QCOMPARE(book.leftReads.size(), ReadBook::LeftReadsKept);
        const std::deque<ReadTicket> back = book.takeLeftBy(mouse, 0);
        QCOMPARE(back.size(), ReadBook::LostReadsKept);
        QCOMPARE(back.back().id, quint64(ReadBook::LeftReadsKept + 5));
    }

    void sameDevice_data()
    {
        QTest::addColumn<QString>("pathA");
        QTest::addColumn<QList<uint8_t>>("addressA");
        QTest::addColumn<QString>("pathB");
        QTest::addColumn<QList<uint8_t>>("addressB");
        QTest::addColumn<bool>("same");
        const QList<uint8_t> none;
        const QList<uint8_t> one { 1, 2, 3 };
        const QList<uint8_t> two { 4, 5, 6 };
        QTest::newRow("another path") << "a" << one << "b" << one << false;
        QTest::newRow("same path, no addresses") << "a" << none << "a" << none << true;
        QTest::newRow("one address unknown") << "a" << one << "a" << none << true;
        QTest::newRow("same addresses") << "a" << one << "a" << one << true;
        QTest::newRow("another receiver on the port") << "a" << one << "a" << two << false;
    }
    void sameDevice()
    {
        QFETCH(QString, pathA);
        QFETCH(QList<uint8_t>, addressA);
        QFETCH(QString, pathB);
        QFETCH(QList<uint8_t>, addressB);
        QFETCH(bool, same);
        QCOMPARE(ImageBinding::sameDevice(device(pathA, addressA), device(pathB, addressB)), same);
        QCOMPARE(ImageBinding::sameDevice(device(pathB, addressB), device(pathA, addressA)), same);
    }

    void bindingOfAMouse()
    {
        ImageBinding binding;
        QVERIFY(!binding.mouseBound());
        binding.bound = true;
        QVERIFY(binding.mouseBound());
        binding.pairing = true;
        QVERIFY(!binding.mouseBound());
        binding.pairing = false;
        binding.released = true;
        QVERIFY(!binding.mouseBound());

        binding.mouseProfile = 2;
        const quint64 id = binding.id;
        const quint64 turns = binding.profileTurns;
        binding.next();
        QCOMPARE(binding.id, id + 1);
        QCOMPARE(binding.profileTurns, turns + 1);
        QCOMPARE(binding.mouseProfile, -1);
    }

    void imageParts_data()
    {
        using Kind = StateQuestions::Kind;
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("part");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("battery") << int(Kind::Battery) << false << 0 << 0;
        QTest::newRow("version") << int(Kind::Version) << false << 0 << 0;
        QTest::newRow("profile") << int(Kind::Profile) << false << 0 << 0;
        QTest::newRow("current stage")
            << int(Kind::CurrentStage) << true << int(offsetof(FlashDataMap, dpiStageCurrent)) << 1;
        QTest::newRow("report rate") << int(Kind::ReportRate) << true
                                     << int(offsetof(FlashDataMap, reportRate)) << 1;
        QTest::newRow("light bar") << int(Kind::LightBar) << true << int(offsetof(FlashDataMap, lightMode))
                                   << 7;
        QTest::newRow("dpi indicator")
            << int(Kind::DpiIndicator) << true << int(offsetof(FlashDataMap, dpiLedMode)) << 4;
    }
    void imageParts()
    {
        QFETCH(int, kind);
        QFETCH(bool, part);
        QFETCH(int, first);
        QFETCH(int, count);
        const auto what = StateQuestions::Kind(kind);
        QCOMPARE(StateQuestions::imagePart(what), part);
        QCOMPARE(int(StateQuestions::partBytes(what).first), first);
        QCOMPARE(int(StateQuestions::partBytes(what).second), count);
    }

    // A write goes out over a part the mouse changed only when it sets that part whole
    // and did not take the value from the part as shown.
    void writesOverUnreadChanges_data()
    {
        using Kind = StateQuestions::Kind;
        QTest::addColumn<int>("changed"); // -1: the whole settings
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shownPart");
        QTest::addColumn<bool>("refused");
        const int stage = int(offsetof(FlashDataMap, dpiStageCurrent));
        const int light = int(offsetof(FlashDataMap, lightMode));
        QTest::newRow("stage set whole") << int(Kind::CurrentStage) << stage << 1 << -1 << false;
        QTest::newRow("stage not set") << int(Kind::CurrentStage) << 0 << 1 << -1 << true;
        QTest::newRow("stage set from the shown stage")
            << int(Kind::CurrentStage) << stage << 1 << int(Kind::CurrentStage) << true;
        QTest::newRow("light set whole") << int(Kind::LightBar) << light << 7 << -1 << false;
        QTest::newRow("light short of its last byte") << int(Kind::LightBar) << light << 6 << -1 << true;
        QTest::newRow("light from its second byte") << int(Kind::LightBar) << light + 1 << 6 << -1 << true;
        QTest::newRow("another part shown")
            << int(Kind::LightBar) << light << 7 << int(Kind::CurrentStage) << false;
        QTest::newRow("whole settings changed") << -1 << 0 << int(FlashDataMapSize) << -1 << true;
    }
    void writesOverUnreadChanges()
    {
        QFETCH(int, changed);
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(int, shownPart);
        QFETCH(bool, refused);
        ReportedChanges changes;
        QVERIFY(!changes.changeUnread());
        QVERIFY(!changes.writeCarriesUnreadChange(bytesSet(0, 0), -1));
        if (changed < 0)
            changes.settingsChanged(1);
        else
            changes.partChanged(StateQuestions::Kind(changed), 1);
        QVERIFY(changes.changeUnread());
        QCOMPARE(
            changes.writeCarriesUnreadChange(bytesSet(std::size_t(first), std::size_t(count)), shownPart),
            refused);
        changes.forget();
        QVERIFY(!changes.changeUnread());
        QVERIFY(!changes.writeCarriesUnreadChange(bytesSet(0, 0), shownPart));
    }

    // An answer about a part asked before a later write or profile turn is not taken; the
    // answers are matched with the oldest question of their kind.
    void partAnswersAfterLaterChanges_data()
    {
        QTest::addColumn<quint64>("writesAtAnswer");
        QTest::addColumn<quint64>("turnsAtAnswer");
        QTest::addColumn<bool>("taken");
        QTest::newRow("nothing since") << quint64(0) << quint64(0) << true;
        QTest::newRow("a write since") << quint64(1) << quint64(0) << false;
        QTest::newRow("a profile turn since") << quint64(0) << quint64(1) << false;
    }
    void partAnswersAfterLaterChanges()
    {
        using Kind = StateQuestions::Kind;
        QFETCH(quint64, writesAtAnswer);
        QFETCH(quint64, turnsAtAnswer);
        QFETCH(bool, taken);
        StateQuestions questions;
        questions.asked(Kind::ReportRate, 0, 0, 0, 0, 1);
        QCOMPARE(questions.takeAnswer(Kind::ReportRate, writesAtAnswer, turnsAtAnswer), taken);
        QCOMPARE(questions.owed(Kind::ReportRate), !taken);
        // The question was matched either way.
        QVERIFY(!questions.partQuestionsOnTheirWay());
        // State that is no part of the image is taken whatever changed since.
        questions.asked(Kind::Battery, 0, 0, 0, 0, 1);
        QVERIFY(questions.takeAnswer(Kind::Battery, writesAtAnswer, turnsAtAnswer));
        QVERIFY(!questions.owed(Kind::Battery));
    }

    void answersMatchTheOldestQuestion()
    {
        using Kind = StateQuestions::Kind;
        StateQuestions questions;
        questions.asked(Kind::CurrentStage, 0, 0, 0, 0, 1); // given up, then a write
        questions.asked(Kind::CurrentStage, Limit + 1, 0, 1, 0, 1); // asked again after it
        // The first answer is the old question's, with what the mouse had before the write.
        QVERIFY(!questions.takeAnswer(Kind::CurrentStage, 1, 0));
        QVERIFY(questions.takeAnswer(Kind::CurrentStage, 1, 0));
        QVERIFY(!questions.anyOwed());
    }

    // A question still on its way is not asked again until it is given up, a write or
    // profile turn makes its answer stale, or a read asked after it is answered.
    void questionOnItsWay_data()
    {
        using Kind = StateQuestions::Kind;
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<quint64>("writes");
        QTest::addColumn<quint64>("turns");
        QTest::addColumn<quint64>("answeredRead");
        QTest::addColumn<bool>("onItsWay");
        const int stage = int(Kind::CurrentStage);
        const int battery = int(Kind::Battery);
        QTest::newRow("part, nothing since")
            << stage << qint64(10) << quint64(0) << quint64(0) << quint64(4) << true;
        QTest::newRow("part, given up")
            << stage << Limit + 1 << quint64(0) << quint64(0) << quint64(4) << false;
        QTest::newRow("part, a write since")
            << stage << qint64(10) << quint64(1) << quint64(0) << quint64(4) << false;
        QTest::newRow("part, a turn since")
            << stage << qint64(10) << quint64(0) << quint64(1) << quint64(4) << false;
        QTest::newRow("part, a later read answered")
            << stage << qint64(10) << quint64(0) << quint64(0) << quint64(5) << false;
        QTest::newRow("battery, a write since")
            << battery << qint64(10) << quint64(1) << quint64(1) << quint64(4) << true;
        QTest::newRow("battery, given up")
            << battery << Limit + 1 << quint64(0) << quint64(0) << quint64(4) << false;
    }
    void questionOnItsWay()
    {
        QFETCH(int, kind);
        QFETCH(qint64, now);
        QFETCH(quint64, writes);
        QFETCH(quint64, turns);
        QFETCH(quint64, answeredRead);
        QFETCH(bool, onItsWay);
        const auto what = StateQuestions::Kind(kind);
        StateQuestions questions;
        QVERIFY(!questions.onItsWay(what, 0, 0, 0, 0, 0));
        questions.asked(what, 0, 0, 0, 0, 5);
        QCOMPARE(questions.onItsWay(what, now, 0, writes, turns, answeredRead), onItsWay);
        QCOMPARE(questions.overdue(what, now, 0), now > Limit);
    }

    // A full image answers the part questions asked before its read, and no later one.
    void imageAnswersPartsAskedBeforeIt()
    {
        using Kind = StateQuestions::Kind;
        StateQuestions questions;
        questions.asked(Kind::CurrentStage, 0, 0, 0, 0, 3);
        questions.asked(Kind::LightBar, 0, 0, 0, 0, 4);
        questions.asked(Kind::Version, 0, 0, 0, 0, 3);
        questions.answeredByImage(3);
        QVERIFY(!questions.owed(Kind::CurrentStage));
        QVERIFY(questions.owed(Kind::LightBar));
        QVERIFY(questions.owed(Kind::Version));
        QVERIFY(questions.partQuestionsOnTheirWay());
        questions.answeredByImage(4);
        QVERIFY(!questions.owed(Kind::LightBar));
        QVERIFY(!questions.partQuestionsOnTheirWay());

        questions.asked(Kind::DpiIndicator, 0, 0, 0, 0, 9);
        questions.dropPartQuestions();
        QVERIFY(!questions.partQuestionsOnTheirWay());
        QVERIFY(questions.owed(Kind::DpiIndicator)); // still owed, asked again later
        questions.forgetAll();
        QVERIFY(!questions.anyOwed());
    }

    // A full image brings every change whose read it answers or follows, and no later one;
    // a part's own answer brings the part's.
    void anImageBringsTheChangesOfItsRead()
    {
        using Kind = StateQuestions::Kind;
        ReportedChanges changes;
        // Reported while read 3 was on its way: it was made after the change.
        changes.partChanged(Kind::LightBar, 3);
        changes.answeredByImage(3);
        QVERIFY(!changes.changeUnread());
        // Reported with no read on its way: a late answer of a read given up before holds
        // what the mouse had before, and only the read asked next brings the change.
        changes.partChanged(Kind::CurrentStage, 6);
        changes.answeredByImage(5);
        QVERIFY(changes.changeUnread());
        changes.answeredByImage(6);
        QVERIFY(!changes.changeUnread());
        changes.settingsChanged(8);
        changes.answeredByImage(7);
        QVERIFY(changes.changeUnread());
        changes.answeredByImage(8);
        QVERIFY(!changes.changeUnread());
        // Reported again while the read asked again is on its way: only that read brings both.
        changes.settingsChanged(9);
        changes.settingsChanged(10);
        changes.answeredByImage(9);
        QVERIFY(changes.changeUnread());
        QCOMPARE(changes.unreadSettingsChange(), quint64(10));
        changes.forget();

        changes.partChanged(Kind::ReportRate, 11);
        changes.partAnswered(Kind::ReportRate);
        QVERIFY(!changes.changeUnread());
        changes.partChanged(Kind::DpiIndicator, 12);
        changes.forget();
        QVERIFY(!changes.changeUnread());
    }

    // A settings change reported while a full read of the image as it stands is on its way,
    // with none given up ahead of it, is left to that read.
    void aChangeLeftToTheReadOnItsWay_data()
    {
        QTest::addColumn<int>("before"); // 0 nothing, 1 a read, 2 a read given up then a read,
                                         // 3 a read of an image changed since, 4 a read past the limit
        QTest::addColumn<bool>("readsCount");
        QTest::addColumn<bool>("left");
        QTest::newRow("a read on its way") << 1 << true << true;
        QTest::newRow("held back") << 1 << false << false;
        QTest::newRow("none on its way") << 0 << true << false;
        QTest::newRow("behind a read given up") << 2 << true << false;
        QTest::newRow("of an image changed since") << 3 << true << false;
        QTest::newRow("past the answer limit") << 4 << true << false;
    }
    void aChangeLeftToTheReadOnItsWay()
    {
        QFETCH(int, before);
        QFETCH(bool, readsCount);
        QFETCH(bool, left);
        ReadBook book;
        if (before == 2) {
            book.ask(0);
            book.giveUpAll();
        }
        if (before != 0)
            book.ask(before == 4 ? -Limit - 1 : 0);
        if (before == 3)
            ++book.generation;
        ReportedChanges changes;
        QCOMPARE(changes.settingsReported(book, 0, readsCount), left);
        QCOMPARE(changes.unreadSettingsChange(), before == 0 ? quint64(1) : book.reads.front().id);
    }

    // A settings change whose re-read was left to the reads on their way is owed its own,
    // once, when none of them is on its way any more and it is still unread; a read asked
    // meanwhile (the online check's, for the read owed) does not stand in for it. One put off
    // by the throttle is left so to a read asked after it.
    void aChangeLeftToReadsThatWereLost_data()
    {
        QTest::addColumn<bool>("putOff");
        QTest::newRow("a read on its way at the report") << false;
        QTest::newRow("put off, a read asked after it") << true;
    }
    void aChangeLeftToReadsThatWereLost()
    {
        QFETCH(bool, putOff);
        ReadBook book;
        ReportedChanges changes;
        if (!putOff)
            book.ask(0);
        QCOMPARE(changes.settingsReported(book, 0, true), !putOff);
        if (putOff) {
            book.ask(0);
            QVERIFY(!changes.rereadStillNeeded(book));
        }
        // Asked again on its way: a later one, still on its way, brings the change.
        book.ask(100);
        book.giveUpOverdue(Limit + 1);
        changes.readsLeft(book.reads);
        QVERIFY(!changes.takeRereadHandedBack());
        book.giveUpOverdue(Limit + 101);
        changes.readsLeft(book.reads);
        QVERIFY(changes.takeRereadHandedBack());
        QVERIFY(!changes.takeRereadHandedBack());
        QVERIFY(changes.changeUnread());

        book.ask(Limit + 200);
        QVERIFY(changes.rereadStillNeeded(book));
        // Its own re-read asked: the caller's, brought by the reads on their way from now on.
        book.ask(Limit + 300);
        QVERIFY(!changes.rereadStillNeeded(book));
        changes.answeredByImage(book.reads.back().id);
        QVERIFY(!changes.changeUnread());
        changes.readsLeft({});
        QVERIFY(!changes.takeRereadHandedBack());
        QVERIFY(!changes.rereadStillNeeded(book));
    }

    // Lost reads hand no change back once a report the caller reads itself covers it, nor
    // once the change is read, also by a late answer after they were found gone.
    void aChangeHandedBackOnlyWhileUnread()
    {
        ReadBook book;
        ReportedChanges changes;
        book.ask(0);
        QVERIFY(changes.settingsReported(book, 0, true));
        book.giveUpOverdue(Limit + 1);
        changes.readsLeft(book.reads);
        // Reported again with the read given up: the caller reads both itself.
        QVERIFY(!changes.settingsReported(book, Limit + 2, true));
        QVERIFY(!changes.takeRereadHandedBack());
        book.ask(Limit + 3);
        QVERIFY(!changes.rereadStillNeeded(book));

        book.giveUpOverdue(2 * Limit + 4);
        changes.readsLeft(book.reads);
        changes.answeredByImage(book.lost.back().id);
        QVERIFY(!changes.changeUnread());
        QVERIFY(!changes.takeRereadHandedBack());
        QVERIFY(!changes.rereadStillNeeded(book));
    }

    void partQuestionsAreBounded()
    {
        using Kind = StateQuestions::Kind;
        StateQuestions questions;
        for (std::size_t i = 0; i < StateQuestions::PartQuestionsKept + 2; ++i)
            questions.asked(Kind::ReportRate, 0, 0, 0, 0, 1);
        for (std::size_t i = 0; i < StateQuestions::PartQuestionsKept; ++i)
            QVERIFY(questions.takeAnswer(Kind::ReportRate, 0, 0));
        QVERIFY(!questions.partQuestionsOnTheirWay());
    }

    void firmwareHold_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("checkOwed");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("checkDue");
        QTest::newRow("free") << false << false << false << false;
        QTest::newRow("run") << true << false << true << false;
        QTest::newRow("pairing during the run") << true << true << true << false;
        QTest::newRow("run ended, check owed") << false << true << true << true;
    }
    void firmwareHold()
    {
        QFETCH(bool, running);
        QFETCH(bool, checkOwed);
        QFETCH(bool, held);
        QFETCH(bool, checkDue);
        FirmwareHold hold;
        hold.firmwareRun = running;
        hold.pairingCheckOwed = checkOwed;
        QCOMPARE(hold.held(), held);
        QCOMPARE(hold.checkDue(), checkDue);
    }

    // Our clear awaits its report over its own binding only, lost past the limit; over a
    // binding left, its report may come until twice the limit.
    void clearReports()
    {
        ResetTracker resets;
        QVERIFY(!resets.clearAwaited(1));
        resets.clearSentOver(1, 1000, 100);
        QVERIFY(resets.clearAwaited(1));
        QVERIFY(!resets.clearAwaited(2));
        QVERIFY(!resets.clearReportLost(1, 1000 + Limit, 100));
        QVERIFY(resets.clearReportLost(1, 1000 + Limit + 1, 100));
        QVERIFY(!resets.clearReportLost(1, 1000 + Limit + 1, 200)); // held 100 ms meanwhile
        QVERIFY(!resets.clearReportLost(2, 1000 + Limit + 1, 100));

        QVERIFY(!resets.clearOfEarlierBinding(1, 1000, 100));
        QVERIFY(resets.clearOfEarlierBinding(2, 1000 + 2 * Limit, 100));
        QVERIFY(!resets.clearOfEarlierBinding(2, 1000 + 2 * Limit + 1, 100));

        resets.armed = true;
        resets.defaultsOwed = true;
        resets.disarm();
        QVERIFY(!resets.armed);
        QVERIFY(!resets.defaultsOwed);
    }

    // The image of a profile left is kept only when it was the mouse's own: read over this
    // binding, of a known profile, not cleared since; the first image kept stays.
    void profilesLeft_data()
    {
        QTest::addColumn<quint64>("binding");
        QTest::addColumn<int>("imageProfile");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("kept");
        QTest::newRow("own image") << quint64(7) << 0 << false << true;
        QTest::newRow("another binding's") << quint64(8) << 0 << false << false;
        QTest::newRow("profile unknown") << quint64(7) << -1 << false << false;
        QTest::newRow("cleared since") << quint64(7) << 0 << true << false;
    }
    void profilesLeft()
    {
        QFETCH(quint64, binding);
        QFETCH(int, imageProfile);
        QFETCH(bool, cleared);
        QFETCH(bool, kept);
        ImageOwnership owner;
        QVERIFY(!owner.ofBinding(true, 7));
        QVERIFY(owner.ofBinding(false, 7));
        owner.take(7, imageProfile);
        QVERIFY(owner.ofBinding(true, 7));
        QVERIFY(!owner.ofBinding(true, 8));

        const FlashDataMap first = patternImage(1);
        owner.profileLeft(imageProfile, first, binding, cleared); // the image's own profile
        QVERIFY(!owner.otherProfile);
        owner.profileLeft(1, first, binding, cleared);
        QVERIFY(owner.otherProfile);
        owner.profileLeft(2, patternImage(2), binding, cleared); // already another's
        QCOMPARE(owner.leftProfiles.size(), std::size_t(kept ? 1 : 0));
        const QVector<FlashDataMap> others = owner.otherProfileImages(2);
        QCOMPARE(others.size(), kept ? 1 : 0);
        if (kept) {
            QVERIFY(sameImage(others.first(), first));
            // Not offered as another profile's while the mouse is on it again.
            QVERIFY(owner.otherProfileImages(imageProfile).isEmpty());
        }
    }

    // A profile's image kept is not another profile's once the image is of that profile.
    void imageOfAProfileLeftIsNotOffered()
    {
        ImageOwnership owner;
        owner.take(1, 0);
        owner.profileLeft(1, patternImage(1), 1, false);
        owner.take(1, 0); // the mouse is back on 0, read again
        QVERIFY(owner.otherProfileImages(1).isEmpty());
        owner.profileLeft(1, patternImage(2), 1, false);
        QVERIFY(sameImage(owner.otherProfileImages(1).first(), patternImage(2)));
    }
};

QTEST_GUILESS_MAIN(TestImageStateParts)
#include "tst_imagestateparts.moc"
