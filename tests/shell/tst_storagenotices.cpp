// The window tells the user, once and naming the folder, when the disk refuses the
// simulated devices' settings, and says so when a factory reset could not remove the
// mouse's cache; nothing is written or removed past a link.
#include "core/devicelink/DeviceInfoFile.h"
#include "core/hub/Globals.h"
#include "core/settings/LanguageTables.h"
#include "hidusb/FlashWriter.h"
#include "hidusb/LibraryThread.h"
#include "hidusb/SettingsDumpCodec.h"
#include "hidusb/SimulationControl.h"
#include "widgets/shell/DialogMain.h"

#include "FileBytes.h"
#include "FullDisk.h"
#include "ImageFixtures.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "ReadOnlyFolder.h"
#include "TextFit.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace
{
const QByteArray Receiver("sim:receiver4:0");

QString simulationFolder()
{
    return QDir::cleanPath(SimulationControl::flashFolder());
}

QString cacheFolder()
{
    return QFileInfo(DeviceInfoFile::CachePath(QStringLiteral("x.bin"))).path();
}

// Runs the job on the library thread, which writes the flash, and waits for it.
bool onLibraryThread(const std::function<void()> &job)
{
    std::atomic<bool> done { false };
    LibraryThread::instance()->post([&] {
        job();
        done = true;
    });
    QElapsedTimer waited;
    waited.start();
    // A wait for a condition, long: a busy machine can hold the other thread for seconds.
    while (!done && waited.elapsed() < 20000)
        QTest::qWait(5);
    return done;
}

// A folder made a link to `elsewhere`, as a user or another program may have left it.
bool linkFolder(const QString &folder, const QString &elsewhere)
{
    return QDir(folder).removeRecursively() && QFile::link(elsewhere, folder);
}
} // namespace

class TestStorageNotices : public WindowTest
{
    Q_OBJECT

public:
    TestStorageNotices()
        : WindowTest(false)
    {
    }

    // The text of every storage notice shown, answered with its OK, what did not fit in
    // them (this test's folders, below the build folder, are longer than most), and for
    // each the message and folder it told ("key|folder"), read off its label while it
    // stands.
    QStringList notices;
    QStringList unfit;
    QStringList toldAs;

    void answerNotices()
    {
        notices.clear();
        unfit.clear();
        toldAs.clear();
        // Named now: naming the simulation's folder writes what the library holds, which
        // must not happen in the middle of a refusal.
        const QStringList folders { simulationFolder(), cacheFolder() };
        butler->setAnswer("UpDateWarning", [this, folders](QWidget *w) {
            const QLabel *label = w->findChild<QLabel *>("label");
            notices << label->text();
            unfit << textFaults(w, 8);
            for (const char *key : { "DialogStorageRefused", "DialogStorageNotKept", "DialogCacheKept" })
                for (const QString &folder : folders)
                    if (folderTextFault(label, languageText(LanguageTables::infoTips, key),
                            QDir::toNativeSeparators(folder))
                            .isEmpty())
                        toldAs << QLatin1String(key) + QLatin1Char('|') + folder;
            w->findChild<QAbstractButton *>("NewHong")->click();
        });
    }

    // How many of the notices shown were the message of this key naming this folder,
    // whole or shortened in its middle as the notice needs.
    int told(const QString &key, const QString &folder) const
    {
        return int(toldAs.count(key + QLatin1Char('|') + folder));
    }

    void clickRate(const char *rate)
    {
        QAbstractButton *button = top->findChild<QAbstractButton *>(rate);
        QVERIFY(button && button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The simulated mouse's flash file holds what the mouse stores now.
    static bool flashFileHoldsTheMouse()
    {
        FlashDataMap stored;
        QByteArray dump;
        return SimulationControl::storedImage(Receiver, &stored) && SettingsDumpCodec::encode(stored, &dump)
            && FileBytes::read(simulationFolder() + QStringLiteral("/mouse1.flash")).contains(dump);
    }

private slots:
    void cleanup()
    {
        for (const QString &folder : { simulationFolder(), cacheFolder() })
            if (QFileInfo(folder).isSymLink())
                QFile::remove(folder);
        WindowTest::cleanup();
    }

    // Five report rates chosen while the disk refuses them: one notice names the folder,
    // promising the save only where the change is tried again. With room back the last
    // rate is written; past a link nothing is.
    void refusedChangesAreToldOnce_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("notice");
        const QString retried = QStringLiteral("DialogStorageRefused");
        QTest::newRow("full disk") << "full" << retried;
        QTest::newRow("read-only Simulation") << "read-only" << retried;
        QTest::newRow("link at Simulation") << "link" << QStringLiteral("DialogStorageNotKept");
    }
    void refusedChangesAreToldOnce()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, notice);
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        answerNotices();
        QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
        const QTemporaryDir elsewhere;
        std::unique_ptr<FullDisk> full;
        // As root the permission override is each thread's own: the folder is read-only for
        // the library thread, where the flash is written.
        ReadOnlyFolder *readOnly = nullptr;
        if (refusal == "full")
            full = std::make_unique<FullDisk>();
        else if (refusal == "read-only")
            QVERIFY(QDir().mkpath(simulationFolder())
                && onLibraryThread([&] { readOnly = new ReadOnlyFolder(simulationFolder()); }));
        else
            QVERIFY(linkFolder(simulationFolder(), elsewhere.path()));
        for (const char *rate :
            { "Button125HZ", "Button250HZ", "Button500HZ", "Button125HZ", "Button1000HZ" }) {
            clickRate(rate);
            // Each change meets the disk on its own.
            QTest::qWait(3 * FlashWriter::CoalesceMs);
        }
        WAIT_VERIFY2(!notices.isEmpty(), "the refusal was never told");
        QTest::qWait(FlashWriter::RetryMs + 500);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(told(notice, simulationFolder()) == 1, qPrintable(notices.first()));
        QVERIFY2(unfit.isEmpty(), qPrintable(unfit.join('\n')));
        full.reset();
        if (readOnly)
            QVERIFY(onLibraryThread([&] { delete readOnly; }));
        if (refusal != "link")
            WAIT_VERIFY2_WITH_TIMEOUT(flashFileHoldsTheMouse(), "the refused rate never reached the disk",
                5 * FlashWriter::RetryMs);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // Refused, written, refused again: the second refusal is told as the first was, though
    // the first notice was answered long before.
    void aRefusalAfterAWriteIsToldAgain()
    {
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        answerNotices();
        QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
        int episode = 0;
        for (const char *rate : { "Button250HZ", "Button500HZ" }) {
            ++episode;
            {
                FullDisk full;
                clickRate(rate);
                WAIT_VERIFY2(notices.size() == episode,
                    qPrintable(QStringLiteral("refusal %1 was not told; notices: %2")
                                   .arg(episode)
                                   .arg(notices.join(" | "))));
            }
            // Room back: the change reaches the disk, which ends the refusal.
            WAIT_VERIFY2_WITH_TIMEOUT(flashFileHoldsTheMouse(), "the refused rate never reached the disk",
                5 * FlashWriter::RetryMs);
        }
        QCOMPARE(told("DialogStorageRefused", simulationFolder()), 2);
    }

    // A factory reset whose cache cannot go, ours or the mouse's own, ends with one notice
    // naming the cache's folder, the cache (or what a link points to) left as it was.
    void resetWhoseCacheCannotGo_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("ownReset"); // the mouse reset itself, not through the page
        QTest::newRow("read-only Device_Info") << "read-only" << false;
        QTest::newRow("links at Simulation and Device_Info") << "links" << false;
        QTest::newRow("read-only Device_Info, the mouse's own reset") << "read-only" << true;
    }
    void resetWhoseCacheCannotGo()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, ownReset);
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        answerNotices();
        butler->setAnswer("ContainReset",
            [](QWidget *w) { QTest::mouseClick(w->findChild<QToolButton *>("OK"), Qt::LeftButton); });
        const QString name = DeviceInfoFile::CacheName(currentDevice);
        const QTemporaryDir elsewhere;
        const QByteArray theirs("theirs\r\n");
        QVERIFY(FileBytes::put(elsewhere.filePath(name), theirs));
        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (obstacle == "read-only") {
            QVERIFY(WriteDeviceInfoFile(name, fittedPatternImage(1, 13)));
            readOnly = std::make_unique<ReadOnlyFolder>(cacheFolder());
            QVERIFY(readOnly->holds());
        } else {
            QVERIFY(linkFolder(cacheFolder(), elsewhere.path()));
            QVERIFY(linkFolder(simulationFolder(), elsewhere.path()));
        }
        const QByteArray before = FileBytes::read(DeviceInfoFile::CachePath(name));
        if (ownReset) {
            SimulationControl::injectEvent(SimulationControl::eventHeader(9), QByteArray(1, '\0'));
        } else {
            QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
            QAbstractButton *reset = nullptr;
            for (QAbstractButton *button : top->findChildren<QAbstractButton *>("Reset"))
                if (button->isVisible())
                    reset = button;
            QVERIFY2(reset, "no reset button shows");
            QTest::mouseClick(reset, Qt::LeftButton);
        }
        WAIT_VERIFY2_WITH_TIMEOUT(told("DialogCacheKept", cacheFolder()) > 0,
            qPrintable("no notice of the cache kept; notices: " + notices.join(" | ")), 20000);
        // Told once, after the wait, though the mouse's report of its reset also found the
        // cache still there.
        WAIT_VERIFY(!settingsBusy && !QApplication::activeModalWidget());
        QTest::qWait(300);
        QCOMPARE(told("DialogCacheKept", cacheFolder()), 1);
        QCOMPARE(FileBytes::read(DeviceInfoFile::CachePath(name)), before);
        QCOMPARE(FileBytes::read(elsewhere.filePath(name)), theirs);
        if (obstacle == "links") {
            WAIT_VERIFY2(told("DialogStorageNotKept", simulationFolder()) == 1,
                qPrintable("no notice of the flash refused; notices: " + notices.join(" | ")));
            QCOMPARE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                QStringList { name });
        }
    }
};

QTEST_MAIN(TestStorageNotices)
#include "tst_storagenotices.moc"
