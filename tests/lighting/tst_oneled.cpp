// The receiver status-LED panel against the simulated receiver: one exclusive group of
// three boxes whose checked box is byte 0 (1..3) of the receiver record.
#include "LightingFixture.h"

#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"
#include "widgets/lighting/OneLed.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTextEdit>
#include <memory>

using namespace LightingFixture;

class TestOneLed : public QObject
{
    Q_OBJECT

    QByteArray path;
    std::unique_ptr<OneLed> panel;
    DongleRGB startRecord {};

    QCheckBox *box(int index)
    {
        const char *names[3] = { "ReUntil", "ReUntil_2", "ReUntil_3" };
        return panel->findChild<QCheckBox *>(names[index]);
    }

    int checkedBox()
    {
        int checked = -1;
        for (int i = 0; i < 3; ++i) {
            if (box(i)->isChecked()) {
                if (checked != -1)
                    return -2;
                checked = i;
            }
        }
        return checked;
    }

    DongleRGB receiverRecord()
    {
        DongleRGB record {};
        UsbFinderC_Get4KDongleRGBValue(path.constData(), &record);
        return record;
    }

    void click(int index) { QTest::mouseClick(box(index), Qt::LeftButton, {}, QPoint(8, 15)); }

private slots:
    void initTestCase() { path = plugMouseAndLoadTexts(); }

    void init()
    {
        startRun(path);
        for (int i = 0; i < 10; ++i)
            startRecord.bytes[i] = uint8_t(0x40 + i);
        startRecord.bytes[0] = 2;
        QVERIFY(UsbFinderC_Set4KDongleRGB(path.constData(), &startRecord));
        dongleRGB = startRecord;
        PostMsg::ClearFailedConnections();
        panel.reset(new OneLed);
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
        QCOMPARE(checkedBox(), -1);
        panel->SetOptionSilent(1);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        SimulationControl::resetCallCounts();
    }

    void cleanup() { panel.reset(); }

    // Only the box being checked sends; the record's other bytes go as they stand.
    void clickSendsOnce()
    {
        click(2);
        QCOMPARE(checkedBox(), 2);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Set4KDongleRGB"), 1);
        DongleRGB expected = startRecord;
        expected.bytes[0] = 3;
        QCOMPARE(bytesOf(receiverRecord()), bytesOf(expected));
        QCOMPARE(panel->confirmedOption(), 2);
    }

    // The shared record still holds what the receiver of the device opened before
    // reported until this device's full read refills it: a choice made meanwhile goes to
    // this receiver with this receiver's own other bytes, and the other receiver keeps
    // its record.
    void choiceKeepsTheReceiversOwnBytes()
    {
        SimulationControl::addMouse(QStringLiteral("m2"), 1, true);
        const QByteArray before = SimulationControl::addDevice(
            SimulationControl::DeviceKind::Receiver, QStringLiteral("m2"), 4, 1);
        const auto unplug = qScopeGuard([&] { SimulationControl::unplug(before); });
        DongleRGB othersRecord {};
        for (int i = 0; i < 10; ++i)
            othersRecord.bytes[i] = uint8_t(0x90 + i);
        othersRecord.bytes[0] = 1;
        QVERIFY(UsbFinderC_Set4KDongleRGB(before.constData(), &othersRecord));
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(before.constData(), &dongleRGB));

        click(2);

        DongleRGB expected = startRecord;
        expected.bytes[0] = 3;
        QCOMPARE(bytesOf(receiverRecord()), bytesOf(expected));
        QCOMPARE(bytesOf(dongleRGB), bytesOf(expected));
        DongleRGB others {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(before.constData(), &others));
        QCOMPARE(bytesOf(others), bytesOf(othersRecord));
    }

    // The opened device goes back and forth between two receivers, the shared record
    // left as the device link leaves it (the other receiver's, until a full read), with
    // choices taken and refused in between: each receiver only ever gets its own bytes
    // besides the option, and its option only from a choice it took.
    void receiversKeepTheirOwnRecordsThroughSwitches()
    {
        SimulationControl::addMouse(QStringLiteral("m2"), 1, true);
        const QByteArray second = SimulationControl::addDevice(
            SimulationControl::DeviceKind::Receiver, QStringLiteral("m2"), 4, 1);
        const auto unplug = qScopeGuard([&] {
            SimulationControl::unplug(second);
            devicePath = path;
        });
        DongleRGB secondRecord {};
        for (int i = 0; i < 10; ++i)
            secondRecord.bytes[i] = uint8_t(0x90 + i);
        secondRecord.bytes[0] = 1;
        QVERIFY(UsbFinderC_Set4KDongleRGB(second.constData(), &secondRecord));
        const QByteArray receivers[2] = { path, second };
        DongleRGB expected[2] = { startRecord, secondRecord };

        for (int round = 0; round < 24; ++round) {
            const int opened = round % 2;
            devicePath = receivers[opened];
            // A full read of the device opened now refills the record every third round.
            QVERIFY(UsbFinderC_Get4KDongleRGBValue(
                receivers[round % 3 == 0 ? opened : 1 - opened].constData(), &dongleRGB));
            const int choice = (round / 2) % 3;
            panel->SetOptionSilent((choice + 1) % 3);
            const bool refused = round % 5 == 4;
            if (refused)
                SimulationControl::failNextReceiverWrite();
            click(choice);
            if (!refused)
                expected[opened].bytes[0] = uint8_t(choice + 1);
            for (int r = 0; r < 2; ++r) {
                DongleRGB held {};
                QVERIFY(UsbFinderC_Get4KDongleRGBValue(receivers[r].constData(), &held));
                QVERIFY2(bytesOf(held) == bytesOf(expected[r]),
                    qPrintable(QStringLiteral("round %1, receiver %2").arg(round).arg(r)));
            }
            QCOMPARE(checkedBox(), refused ? (choice + 1) % 3 : choice);
        }
    }

    void clickOnCheckedBoxSendsNothing()
    {
        click(1);
        QCOMPARE(checkedBox(), 1);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Set4KDongleRGB"), 0);
    }

    void offlineClick()
    {
        SimulationControl::setOnline(MouseId, false);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        click(0);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(checkedBox(), 1);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Set4KDongleRGB"), 0);
        QCOMPARE(int(dongleRGB.bytes[0]), 2);
    }

    void offlineFillRaisesNoNotice()
    {
        SimulationControl::setOnline(MouseId, false);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        panel->SetOptionSilent(2);
        QCOMPARE(checkedBox(), 2);
        panel->SetOptionSilent(0);
        QCOMPARE(checkedBox(), 0);
        QCOMPARE(notices.count(), 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Set4KDongleRGB"), 0);
    }

    void refusedWriteGoesBack()
    {
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        SimulationControl::failNextReceiverWrite();
        click(2);
        QCOMPARE(checkedBox(), 1);
        QCOMPARE(int(dongleRGB.bytes[0]), 2);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(bytesOf(receiverRecord()), bytesOf(startRecord));
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Set4KDongleRGB"), 1);
    }

    // An index outside the three boxes changes nothing.
    void optionOutsideTheBoxes()
    {
        panel->SetOptionSilent(0);
        panel->SetOptionSilent(3);
        panel->SetOptionSilent(-1);
        QCOMPARE(checkedBox(), 0);
        QCOMPARE(panel->confirmedOption(), 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Set4KDongleRGB"), 0);
    }

    void inputOffSendsNothing()
    {
        uiInputEnabled = false;
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        click(0);
        QCOMPARE(notices.count(), 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Set4KDongleRGB"), 0);
    }

    // Fewer than three items in a language file leave the missing texts empty.
    void shortStatusList()
    {
        const auto saved = LanguageTables::receiverStatusList;
        LanguageTables::receiverStatusList[1] = { { "A", "b" } };
        emit PostMsg::Instance()->SigAllLanguage(1);
        const auto restore = qScopeGuard([&] { LanguageTables::receiverStatusList = saved; });
        QCOMPARE(panel->findChild<QTextEdit *>("textEdit_2")->toPlainText(), QStringLiteral("Ab"));
        QCOMPARE(panel->findChild<QTextEdit *>("textEdit_3")->toPlainText(), QString());
        QCOMPARE(panel->findChild<QTextEdit *>("textEdit_4")->toPlainText(), QString());
        emit PostMsg::Instance()->SigAllLanguage(0);
        const auto &english = saved[0];
        QCOMPARE(english.size(), 3);
        QCOMPARE(
            panel->findChild<QTextEdit *>("textEdit_4")->toPlainText(), english[2].first + english[2].second);
    }
};

QTEST_MAIN(TestOneLed)
#include "tst_oneled.moc"
