// The settings page's upgrade messages as the library delivers them: on a thread of its
// own, from a buffer it reuses as soon as the callback returns.
#include "core/firmware/UpgradeProtocol.h"

#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "widgets/firmware/FormSetting.h"

#include "FirmwareFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// Messages as "class,kind,value" triples, delivered one after another from one buffer.
void deliverFromLibraryThread(void (*callback)(const uint8_t *), const QList<QByteArray> &messages)
{
    // The lambda captures by reference, which is sound only because the thread is joined before
    // this function returns.
    std::thread library([&] {
        uint8_t buffer[8] = {};
        for (const QByteArray &m : messages) {
            // Three bytes are copied whatever the message holds, so a message must be at least
            // that long, as those built by msg are.
            std::memcpy(buffer, m.constData(), 3);
            callback(buffer);
            // The library owns its buffer again: a handler that kept the pointer reads junk.
            std::memset(buffer, 0xEE, sizeof buffer);
        }
    });
    // Waiting here runs no event loop. On return all callbacks are over, but work they queued for
    // the GUI thread has not been handled yet.
    library.join();
}

// Each number becomes one byte, so values must fit into 0 to 255: msg(7, 1, 40) gives the bytes 7,
// 1 and 40. In class 7, kind 1 carries a percentage and kind 2 a result, where 1 means success.
QByteArray msg(int cls, int kind, int value)
{
    return QByteArray(1, char(cls)) + char(kind) + char(value);
}
} // namespace

// The tests set the upgrade globals, let a second thread call the upgrade callbacks, and then
// process posted events by hand. Only after that step are signals, states, registry entries and
// the marker file compared, which separates what the callback does from what the GUI thread does.
class TestUpgradeProtocol : public QObject
{
    Q_OBJECT

    QStringList emitted;

private slots:
    void initTestCase()
    {
        // Both signals write into the same list, so the tests also see the order between progress
        // and label texts. The connections are made once and last for all tests.
        connect(PostMsg::Instance(), &PostMsg::SigProgress, this, [this](int index, int value) {
            emitted << QStringLiteral("SigProgress(%1,%2)").arg(index).arg(value);
        });
        connect(PostMsg::Instance(), &PostMsg::SigLabelText, this, [this](int index, const QString &text) {
            emitted << QStringLiteral("SigLabelText(%1,%2)").arg(index).arg(text);
        });
    }

    void init()
    {
        ResetGlobals();
        emitted.clear();
        // A marker left by an earlier row would look like a failure of the current one.
        QFile::remove(UpgradeProtocol::UpgradeLogPath());
        // The seeded record differs from any that these runs write. So 211,8,1,1 afterwards means
        // untouched, an empty record means cleared by success, and anything else was written by a
        // failure.
        FirmwareRegistry::WriteUpdateFailInfo(211, 8, 1, 1);
        FirmwareRegistry::WriteMouseVersion(0, QString());
        currentDevice.driveIndex = 0;
        // The version 0x0106 in this image is what the rows expect back as v1.06. The receiver
        // rows use the same image.
        upgradeImageList = { makeFirmwareImage(210, 3, 7, "M", 0x0106) };
    }

    // The state columns follow one scheme: 1 is running, and it becomes 2 on success and 3 on
    // failure, while the other device's state stays as it was. The plan is the number of images in
    // the run.
    void messagesOfARun_data()
    {
        QTest::addColumn<int>("plan");
        QTest::addColumn<int>("receiverState");
        QTest::addColumn<int>("mouseState");
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::addColumn<QStringList>("expectedSignals");
        QTest::addColumn<QList<int>>("statesAfter");
        QTest::addColumn<QString>("mouseVersion");
        QTest::addColumn<QString>("failRecord");

        const QString kept = QStringLiteral("211,8,1,1");
        QTest::newRow("one image: the mouse")
            << 1 << 0 << 1 << QList<QByteArray> { msg(7, 1, 0), msg(7, 1, 40), msg(7, 1, 100), msg(7, 2, 1) }
            << QStringList { "SigProgress(0,0)", "SigProgress(40,0)", "SigProgress(100,0)",
                   "SigProgress(0,2)", "SigLabelText(1,v1.06)" }
            << QList<int> { 0, 2 } << "v1.06" << QString();
        // The label for index 0 gets the version, but the stored mouse version has to stay empty,
        // since no mouse was flashed.
        QTest::newRow("one image: the receiver records no version")
            << 1 << 1 << 0 << QList<QByteArray> { msg(7, 1, 100), msg(7, 2, 1) }
            << QStringList { "SigProgress(100,0)", "SigProgress(0,2)", "SigLabelText(0,v1.06)" }
            << QList<int> { 2, 0 } << QString() << QString();
        // With two images the receiver fills the first half of the bar: 40 becomes 20, and 99
        // becomes 49 because the half is rounded down. Its success sends no end phase, as the
        // mouse is still to come.
        QTest::newRow("two images: the receiver half, no success phase")
            << 2 << 1 << 0 << QList<QByteArray> { msg(7, 1, 0), msg(7, 1, 40), msg(7, 1, 99), msg(7, 2, 1) }
            << QStringList { "SigProgress(0,0)", "SigProgress(20,0)", "SigProgress(49,0)",
                   "SigLabelText(0,v1.06)" }
            << QList<int> { 2, 0 } << QString() << QString();
        // The second image fills the upper half, 50 plus half the percentage, so 0 gives 50 and
        // 100 gives 100. Only now does the success phase follow.
        QTest::newRow("two images: the mouse half")
            << 2 << 2 << 1 << QList<QByteArray> { msg(7, 1, 0), msg(7, 1, 100), msg(7, 2, 1) }
            << QStringList { "SigProgress(50,0)", "SigProgress(100,0)", "SigProgress(0,2)",
                   "SigLabelText(1,v1.06)" }
            << QList<int> { 2, 2 } << "v1.06" << QString();
        // 30 becomes 50 + 15 = 65 before the failure. The record is put together from image type
        // 210, class 4, CID 3 and MID 7, and the receiver's finished state 2 is kept.
        QTest::newRow("mouse fails in a class-4 run")
            << 2 << 2 << 1 << QList<QByteArray> { msg(7, 1, 30), msg(7, 2, 0) }
            << QStringList { "SigProgress(65,0)", "SigProgress(0,1)" } << QList<int> { 2, 3 } << QString()
            << "210,4,3,7";
        QTest::newRow("result 2 is a failure too")
            << 1 << 1 << 0 << QList<QByteArray> { msg(7, 2, 2) } << QStringList { "SigProgress(0,1)" }
            << QList<int> { 3, 0 } << QString() << "211,4,3,7";
        // Message (6,2,0) would be a failure in class 7. None of these four may touch the signals,
        // the states or the seeded record.
        QTest::newRow("other classes and kinds change nothing")
            << 1 << 1 << 0 << QList<QByteArray> { msg(6, 1, 50), msg(6, 2, 0), msg(7, 3, 1), msg(7, 0, 1) }
            << QStringList() << QList<int> { 1, 0 } << QString() << kept;
    }
    void messagesOfARun()
    {
        QFETCH(int, plan);
        QFETCH(int, receiverState);
        QFETCH(int, mouseState);
        QFETCH(QList<QByteArray>, messages);
        QFETCH(QStringList, expectedSignals);
        QFETCH(QList<int>, statesAfter);
        QFETCH(QString, mouseVersion);
        QFETCH(QString, failRecord);

        upgradePlan = plan;
        receiverUpgradeState = receiverState;
        mouseUpgradeState = mouseState;
        // The running image type has to agree with the callback chosen below, because a failure is
        // recorded under it. The mouse state decides both: in the two-image rows the receiver
        // state is already 2.
        runningImageType = mouseState == 1 ? 210 : 211;
        receiverClass = 4;
        configCid = 3;
        configMid = 7;
        mouseUpdateAvailable = receiverUpdateAvailable = true;

        deliverFromLibraryThread(mouseState == 1 ? MouseUpgradeCallback : ReceiverUpgradeCallback, messages);
        // Nothing changes on the library's thread: all of it waits for the GUI thread.
        QVERIFY(emitted.isEmpty());
        QCOMPARE(receiverUpgradeState, receiverState);
        // Delivers the calls queued by the callback, here on the GUI thread. Without it the signal
        // list would stay empty.
        QCoreApplication::sendPostedEvents();

        QCOMPARE(emitted, expectedSignals);
        // The extra parentheses are needed because the preprocessor would take the comma inside
        // the braces as a separator between macro arguments.
        QCOMPARE((QList<int> { receiverUpgradeState, mouseUpgradeState }), statesAfter);
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(0), mouseVersion);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), failRecord);

        // A failure leaves an empty marker in the data folder and clears the update marks.
        const bool failed = !failRecord.isEmpty() && failRecord != QLatin1String("211,8,1,1");
        const QFileInfo log(UpgradeProtocol::UpgradeLogPath());
        QCOMPARE(log.exists(), failed);
        // Checked in successful rows too: the path must lie in the Exception folder whether or not
        // the marker exists.
        QCOMPARE(log.absolutePath(), QFileInfo(AppDataDir() + "/Exception").absoluteFilePath());
        if (failed)
            QCOMPARE(log.size(), qint64(0));
        // Both marks go on a failure, even though only one of the two devices failed.
        QCOMPARE(mouseUpdateAvailable, !failed);
        QCOMPARE(receiverUpdateAvailable, !failed);
    }

    // A success whose record the config folder keeps shows no success of its own: the
    // run's end tells the record kept, and the dialog is not told its end twice.
    void aKeptRecordShowsNoSuccessPhase_data()
    {
        QTest::addColumn<int>("receiverState");
        QTest::addColumn<int>("mouseState");
        QTest::addColumn<QString>("labelText");
        QTest::newRow("the mouse") << 0 << 1 << "SigLabelText(1,v1.06)";
        QTest::newRow("the receiver") << 1 << 0 << "SigLabelText(0,v1.06)";
    }
    void aKeptRecordShowsNoSuccessPhase()
    {
        QFETCH(int, receiverState);
        QFETCH(int, mouseState);
        QFETCH(QString, labelText);
        upgradePlan = 1;
        receiverUpgradeState = receiverState;
        mouseUpgradeState = mouseState;
        runningImageType = mouseState == 1 ? 210 : 211;
        // A keeper that answers false stands in for a record that could not be removed.
        // SigProgress(0,2) must then be missing, while the version label still arrives.
        UpgradeProtocol::SetSettingsRecordKeeper([] { return false; });
        deliverFromLibraryThread(mouseState == 1 ? MouseUpgradeCallback : ReceiverUpgradeCallback,
            { msg(7, 1, 100), msg(7, 2, 1) });
        QCoreApplication::sendPostedEvents();
        // Removed before the comparisons, because a failing QCOMPARE leaves the function at once
        // and the keeper would stay in place for later tests.
        UpgradeProtocol::SetSettingsRecordKeeper(nullptr);
        QCOMPARE(emitted, (QStringList { "SigProgress(100,0)", labelText }));
        // The flashed device still reaches state 2: the kept record holds back the message, not
        // the result.
        QCOMPARE((QList<int> { receiverUpgradeState, mouseUpgradeState }),
            (QList<int> { receiverState ? 2 : 0, mouseState ? 2 : 0 }));
    }

    // A failure re-creates the marker empty, also over an old one with content.
    void failureEmptiesAnOldMarker()
    {
        // The folder may not exist yet, and opening a file for writing does not create it.
        QDir().mkpath(AppDataDir() + "/Exception");
        QFile old(UpgradeProtocol::UpgradeLogPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        receiverUpgradeState = 1;
        deliverFromLibraryThread(ReceiverUpgradeCallback, { msg(7, 2, 0) });
        QCoreApplication::sendPostedEvents();
        QCOMPARE(QFileInfo(UpgradeProtocol::UpgradeLogPath()).size(), qint64(0));
    }

    // The marker is a file of our own: a link put in its place keeps what it points to,
    // and a FIFO there does not hold the program up until something reads it. Through a
    // link at its folder, the file of that name elsewhere is neither removed nor emptied.
    void markerIsNeverWrittenThrough_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<bool>("folderLink");
        QTest::newRow("a link to a file kept elsewhere") << false << false;
        QTest::newRow("a FIFO") << true << false;
        QTest::newRow("a link at its folder") << false << true;
    }
    void markerIsNeverWrittenThrough()
    {
        QFETCH(bool, fifo);
        QFETCH(bool, folderLink);
        const QString path = UpgradeProtocol::UpgradeLogPath();
        QTemporaryDir elsewhere;
        if (folderLink) {
            // The real folder has to go first, since a link cannot be created under a name that is
            // taken.
            QVERIFY(QDir(QFileInfo(path).absolutePath()).removeRecursively());
            QVERIFY(QFile::link(elsewhere.path(), QFileInfo(path).absolutePath()));
        }
        // The destructor removes the folder link on every way out, also when a check fails and
        // returns early. Being declared after the temporary directory, it runs before that
        // directory is deleted.
        struct Unlink {
            QString folder;
            bool linked;
            ~Unlink()
            {
                if (linked)
                    QFile::remove(folder);
            }
        } unlink { QFileInfo(path).absolutePath(), folderLink };
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Behind a folder link the file at risk bears the marker's own name in the other
        // directory. In the other rows it is a separate file, which the link row makes the marker
        // point to.
        const QString kept = folderLink ? path : AppDataDir() + "/kept.txt";
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        keptFile.write("keep me");
        keptFile.close();

        // Shared between the test and the rescue thread, hence atomic. handled stops the rescue,
        // and rescued reports that it had to step in.
        std::atomic<bool> handled { false };
        std::atomic<bool> rescued { false };
        std::thread rescue;
        if (fifo) {
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            // Opens the FIFO for reading if the failure still waits after 3 s, so that a
            // blocked open ends and the test can fail.
            rescue = std::thread([&] {
                // 30 waits of 100 ms make the 3 s, and handled is looked at before each, so a
                // normal run ends the thread early.
                for (int i = 0; i < 30 && !handled; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (handled)
                    return;
                rescued = true;
                // The non-blocking flag lets this open return even without a writer. The end is
                // then held for 500 ms so that a waiting writer gets through.
                const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                if (reader >= 0)
                    ::close(reader);
            });
        } else if (!folderLink) {
            QVERIFY(QFile::link(kept, path));
        }
        receiverUpgradeState = 1;
        deliverFromLibraryThread(ReceiverUpgradeCallback, { msg(7, 2, 0) });
        QCoreApplication::sendPostedEvents();
        // Set before the join, otherwise the rescue thread would run its full 3 s and report a
        // rescue that was not needed.
        handled = true;
        // Only the FIFO row starts the thread. It is joined before the checks, because a failing
        // one returns and destroying an unjoined std::thread ends the program.
        if (rescue.joinable())
            rescue.join();

        QVERIFY2(!rescued, "the failure waited for a reader of the FIFO");
        QCOMPARE(emitted, QStringList { "SigProgress(0,1)" });
        const QFileInfo marker(path);
        // With a linked folder no new marker is demanded. What counts there is that the file
        // behind the link keeps its content, which is read back below.
        if (!folderLink) {
            QVERIFY(marker.isFile() && !marker.isSymLink());
            QCOMPARE(marker.size(), qint64(0));
        }
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), QByteArray("keep me"));
    }
};

QTEST_MAIN(TestUpgradeProtocol)
#include "tst_upgradeprotocol.moc"
