// The model's cache, which fills the pages while the opened mouse sleeps, after a factory
// reset or a profile switch whose read has not come when the window is left: it never
// keeps settings the mouse no longer holds. A reset whose receiver write is refused
// leaves the page showing what the receiver holds.

#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/ReceiverRecord.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/shell/DialogMain.h"

#include "ComboChoice.h"
#include "DeviceTableCopy.h"
#include "ModalButler.h"
#include "OpenHomeTest.h"
#include "PagesShown.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <cstring>

class TestOpenHomeCache : public OpenHomeTest
{
    Q_OBJECT

private slots:
    // A factory reset whose first receiver write the receiver refuses: the status LED
    // option when the model has one, else the long-range default. The page and the
    // receiver record go on showing what the receiver holds. A status LED default the
    // LED has no option for is not written at all.
    void resetWithARefusedReceiverWrite_data()
    {
        QTest::addColumn<QString>("advanced"); // the model's long-range and status LED defaults
        QTest::addColumn<bool>("longRangeRefused");
        QTest::newRow("status LED refused") << "1, 2" << false;
        QTest::newRow("long range refused, no status LED") << "1, -1" << true;
        QTest::newRow("long range refused, status LED default out of range") << "1, 4" << true;
    }

    void resetWithARefusedReceiverWrite()
    {
        QFETCH(QString, advanced);
        QFETCH(bool, longRangeRefused);
        QString table = DeviceTableCopy::shippedText();
        QVERIFY(table.contains(QStringLiteral("Adveanced=1, 2")));
        table.replace(QStringLiteral("Adveanced=1, 2"), QStringLiteral("Adveanced=") + advanced);
        DeviceTableCopy copy(table);
        QVERIFY(copy.installed());
        QVERIFY(UsbFinderC_SetLongRangeMode(Receiver.constData(), false));
        DongleRGB record {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &record));
        record.bytes[0] = 3; // not the model's default
        QVERIFY(UsbFinderC_Set4KDongleRGB(Receiver.constData(), &record));
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        auto *box = top->findChild<QWidget *>("FrameLongMode")->findChild<QAbstractButton *>("checkBox");
        WAIT_VERIFY(!box->isChecked());
        WAIT_COMPARE(int(ReceiverRecord::snapshot().bytes[0]), 3);

        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        butler->setAnswer("ContainReset",
            [](QWidget *w) { QTest::mouseClick(w->findChild<QAbstractButton *>("OK"), Qt::LeftButton); });
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        SimulationControl::failNextReceiverWrite();
        QTest::mouseClick(
            top->findChild<QWidget *>("FrameSetting")->findChild<QAbstractButton *>("Reset"), Qt::LeftButton);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCoreApplication::processEvents();

        uint8_t longRange = 0xFF;
        QVERIFY(UsbFinderC_GetLongRangeMode(Receiver.constData(), &longRange));
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &record));
        QCOMPARE(int(record.bytes[0]), 3);
        QCOMPARE(int(ReceiverRecord::snapshot().bytes[0]), int(record.bytes[0]));
        QCOMPARE(box->isChecked(), longRange != 0);
        if (longRangeRefused)
            QCOMPARE(int(longRange), 0);
    }

    // The mouse resets itself at the user's request and falls asleep before its new image
    // is read; the window is left then, or opened again while the mouse's read is lost and
    // left once more. The model's cache, which fills the pages while the mouse sleeps,
    // must not keep the settings the mouse had before its reset.
    void cacheAfterAResetNotReadYet_data()
    {
        QTest::addColumn<QString>("leaving");
        QTest::newRow("back arrow") << "back";
        QTest::newRow("close button") << "close";
        QTest::newRow("back, opened again unread, back") << "reopen";
    }

    void cacheAfterAResetNotReadYet()
    {
        QFETCH(QString, leaving);
        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage(Receiver, &image));
        image.reportRate = 0x10; // 2000 Hz, not the factory 1000 Hz
        QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        const QString cacheName = DeviceInfoFile::CacheName(currentDevice);
        // The model's first opening leaves a cache of what it read.
        FlashDataMap cached;
        QVERIFY(ReadDeviceInfoFile(cacheName, &cached));
        QCOMPARE(int(cached.reportRate), 0x10);

        resetAndSleepBeforeTheRead();
        if (QTest::currentTestFailed())
            return;
        FlashDataMap cleared;
        QVERIFY(SimulationControl::storedImage(Receiver, &cleared));
        QVERIFY(cleared.reportRate != 0x10);
        QCOMPARE(int(SettingsImage::snapshot().reportRate), 0x10);

        if (leaving == QLatin1String("close")) {
            QAbstractButton *close = shownButton(top, "CloseButton");
            QVERIFY(close);
            QTest::mouseClick(close, Qt::LeftButton);
            WAIT_VERIFY(!top->isVisible());
        } else {
            backToTheList(top, 1);
        }
        if (leaving == QLatin1String("reopen")) {
            QVERIFY(SimulationControl::setOnline("mouse1", true));
            // Every read until the check: the online poll asks again for a read lost, and
            // on a loaded machine its answer could come before the check.
            SimulationControl::failReads(1000);
            butler->clear();
            butler->answerWaitNoticeOncePagesFilled();
            butler->setAnswer("MouseOffLine",
                [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
            clickTheOneTile(butler);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(int(SettingsImage::snapshot().reportRate), 0x10);
            SimulationControl::failReads(0);
            backToTheList(top, 1);
        }

        const bool kept = ReadDeviceInfoFile(cacheName, &cached);
        QVERIFY2(!kept || std::memcmp(cached.bytes(), cleared.bytes(), FlashDataMapSize) == 0,
            "the cache holds settings the mouse had before its reset");
    }

    // The profile list switches the mouse to its third profile, which is read, and back to
    // the first, whose read has not come when the window is left: the model's cache must
    // not take the third profile's image for what the mouse holds.
    void cacheAfterAProfileSwitchNotReadYet()
    {
        FlashDataMap first;
        QVERIFY(SimulationControl::storedImage(Receiver, &first));
        first.reportRate = 0x10; // 2000 Hz on the first profile, the third keeps 1000 Hz
        QVERIFY(SimulationControl::setStoredImage(Receiver, first));
        openFirstTileAndRead(&first);
        if (QTest::currentTestFailed())
            return;
        auto *profiles = top->findChild<QComboBox *>("ProjectChoose");
        WAIT_VERIFY(profiles->isEnabled() && profiles->count() == 4);
        QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
        QVERIFY(chooseComboItem(profiles, 2));
        WAIT_COMPARE(text("ReportValue"), QStringLiteral("1000Hz"));
        FlashDataMap third;
        QVERIFY(SimulationControl::storedImage(Receiver, &third));
        WAIT_VERIFY(std::memcmp(SettingsImage::snapshot().bytes(), third.bytes(), FlashDataMapSize) == 0);

        // Nothing asks for the first profile's image before the window is left.
        onlineTimer->stop();
        QVERIFY(chooseComboItem(profiles, 0));
        FlashDataMap now;
        QVERIFY(SimulationControl::storedImage(Receiver, &now));
        QCOMPARE(std::memcmp(now.bytes(), first.bytes(), FlashDataMapSize), 0);
        backToTheList(top, 1);
        onlineTimer->start();

        FlashDataMap cached;
        const bool kept = ReadDeviceInfoFile(DeviceInfoFile::CacheName(currentDevice), &cached);
        QVERIFY2(!kept || std::memcmp(cached.bytes(), now.bytes(), FlashDataMapSize) == 0,
            "the cache holds a profile the mouse has left");
    }
};

QTEST_MAIN(TestOpenHomeCache)
#include "tst_openhomecache.moc"
