// The receiver three-LED panel against the simulated receiver: one byte per choice, the
// image sent after an accepted record, and the box put back when the receiver refuses.
#include "LightingFixture.h"

#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"
#include "widgets/common/PageFill.h"
#include "widgets/lighting/ThreeLed.h"

#include <QLabel>
#include <QSignalSpy>
#include <memory>

using namespace LightingFixture;

namespace
{
using Leds = QVector<int>;

// A failed read gives an empty vector, which cannot equal a three-byte expectation, so the test's
// comparison fails instead of running on zeros.
Leds receiverLeds(const QByteArray &path)
{
    uint8_t bytes[DongleIndicatorLedSize] = {};
    if (!UsbFinderC_GetDongleIndicatorLed(path.constData(), bytes))
        return {};
    return Leds(bytes, bytes + DongleIndicatorLedSize);
}

// The state init() gives the receiver; tests compare with it to show that nothing was written.
const Leds startLeds { 1, 2, 3 };
} // namespace

class TestThreeLed : public QObject
{
    Q_OBJECT

    QByteArray path;
    std::unique_ptr<ThreeLed> panel;

    // LEDs count from 0 here while the widget names start at 3: box(0) is LightMod_3, box(2) is
    // LightMod_5. A missing box ends the run, since callers use the pointer unchecked.
    QComboBox *box(int led)
    {
        auto *b = panel->findChild<QComboBox *>(QStringLiteral("LightMod_%1").arg(led + 3));
        if (!b)
            qFatal("no box for LED %d", led);
        return b;
    }

private slots:
    void initTestCase() { path = plugMouseAndLoadTexts(); }

    // Puts the same 1, 2, 3 into the receiver, the shared dongleIndicatorLed record, the last-mode
    // globals and the boxes. The values differ per LED, so a byte that lands in the wrong place
    // shows.
    void init()
    {
        startRun(path);
        const uint8_t start[3] = { 1, 2, 3 };
        QVERIFY(UsbFinderC_SetDongleIndicatorLed(path.constData(), start));
        std::memcpy(dongleIndicatorLed.led, start, 3);
        lastLed1Mode = 1;
        lastLed2Mode = 2;
        lastLed3Mode = 3;
        // Emptied before the panel is built, so the list checked below holds only connections that
        // failed during construction.
        PostMsg::ClearFailedConnections();
        panel.reset(new ThreeLed);
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
        panel->SetLed1Mode(1);
        panel->SetLed2Mode(2);
        panel->SetLed3Mode(3);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        // Comes last because the setup above already calls the LED setter, and the tests count
        // only what their own choices send.
        SimulationControl::resetCallCounts();
    }

    void cleanup() { panel.reset(); }

    // The entry index is also the byte expected at that LED: entry 3 on LED 2 turns 1, 2, 3 into
    // 1, 3, 3. No row picks the starting entry, so every row is a real change.
    void choice_data()
    {
        QTest::addColumn<int>("led");
        QTest::addColumn<int>("entry");
        QTest::addColumn<Leds>("expected");
        QTest::newRow("LED 1 off") << 1 << 0 << Leds { 0, 2, 3 };
        QTest::newRow("LED 2 off") << 2 << 0 << Leds { 1, 0, 3 };
        QTest::newRow("LED 2 entry 3") << 2 << 3 << Leds { 1, 3, 3 };
        QTest::newRow("LED 3 entry 1") << 3 << 1 << Leds { 1, 2, 1 };
    }

    void choice()
    {
        QFETCH(int, led);
        QFETCH(int, entry);
        QFETCH(Leds, expected);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        QVERIFY(chooseEntry(box(led - 1), entry));
        QCOMPARE(receiverLeds(path), expected);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleIndicatorLed"), 1);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Set4KDongleRGB"), 0);
        QCOMPARE(SimulationControl::takeImagesTaken().size(), 1);
        const int last[3] = { lastLed1Mode, lastLed2Mode, lastLed3Mode };
        QCOMPARE(last[led - 1], entry);
        QCOMPARE(notices.count(), 0);
    }

    void refusedGoesBack()
    {
        // Armed after init(), whose own write would otherwise use up the failure.
        SimulationControl::failNextReceiverWrite();
        QVERIFY(chooseEntry(box(0), 3));
        QCOMPARE(box(0)->currentIndex(), 1);
        QCOMPARE(int(dongleIndicatorLed.led[0]), 1);
        QCOMPARE(lastLed1Mode, 1);
        QCOMPARE(receiverLeds(path), startLeds);
        // Put back silently: no second record, no image.
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleIndicatorLed"), 1);
        QCOMPARE(SimulationControl::takeImagesTaken().size(), 0);
        // The next choice sends only its own byte.
        QVERIFY(chooseEntry(box(1), 0));
        // Had the refused 3 stayed in the shared record, this write would carry 3, 0, 3.
        QCOMPARE(receiverLeds(path), (Leds { 1, 0, 3 }));
    }

    // The receiver takes the record while the mouse is away: the choice stays, and the
    // user hears once that the mouse did not answer.
    void mouseOfflineReceiverPresent()
    {
        SimulationControl::setOnline(MouseId, false);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        QVERIFY(chooseEntry(box(2), 0));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(box(2)->currentIndex(), 0);
        QCOMPARE(receiverLeds(path), (Leds { 1, 2, 0 }));
        QCOMPARE(lastLed3Mode, 0);
    }

    void receiverAbsentGoesBack()
    {
        // The receiver is gone only during the choice. It is back before receiverLeds() reads it,
        // and the box must show its starting entry 2 again.
        QVERIFY(SimulationControl::unplug(path));
        QVERIFY(chooseEntry(box(1), 1));
        QVERIFY(SimulationControl::plug(path));
        QCOMPARE(box(1)->currentIndex(), 2);
        QCOMPARE(receiverLeds(path), startLeds);
    }

    void nothingSentWhileThePageFills()
    {
        // Named so that it lives to the end of the test; an unnamed temporary would be gone before
        // the choice is made.
        const PageFill filling(lightPageLoading, lightPageRefreshed, PageFillSource::OtherCopy);
        QVERIFY(chooseEntry(box(0), 2));
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleIndicatorLed"), 0);
        QCOMPARE(receiverLeds(path), startLeds);
    }

    // Entry order and table keys differ: entry 1 has key "3" and entry 3 has key "1". The signal
    // is emitted on the hub, so the existing panel must change its texts in place.
    void textsInEveryLanguage()
    {
        for (int language = 0; language < 3; ++language) {
            emit PostMsg::Instance()->SigAllLanguage(language);
            QCOMPARE(box(0)->itemText(0), languageText(LanguageTables::receiverList, "0", language));
            QCOMPARE(box(2)->itemText(1), languageText(LanguageTables::receiverList, "3", language));
            QCOMPARE(box(1)->itemText(3), languageText(LanguageTables::receiverList, "1", language));
            // Two empty texts would also compare equal, so one entry is checked for content.
            QVERIFY(!box(0)->itemText(1).isEmpty());
            auto *goodRow = panel->findChild<QLabel *>("label_35");
            QCOMPARE(
                goodRow->text(), languageText(LanguageTables::StatusDescriptionList, "#42e81b", language));
            QVERIFY(!goodRow->text().isEmpty());
            QVERIFY(panel->findChild<QLabel *>("label_36")->isHidden());
        }
    }
};

QTEST_MAIN(TestThreeLed)
#include "tst_threeled.moc"
