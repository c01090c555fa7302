// No file or folder inside the program's data folder is followed through a link when
// the program writes or deletes there: the start's purge of old logs and crash reports,
// the upgrade marker, the simulated flash and the receiver's options all leave a link's
// target, the user's own files elsewhere, as they were.
#include "core/firmware/UpgradeProtocol.h"
#include "core/platform/AppPaths.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/common/ProcessFrame.h"

#include "FileBytes.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// The receiver rows link to Simulation/sim-receiver4-0.receiver, which is this address with its
// colons as dashes: a change here needs the same change there.
const QByteArray Receiver = "sim:receiver4:0";
const QByteArray UsersOwn = "the user's own";
// In seconds, for addSecs: 30 * 86400 = 2592000.
constexpr qint64 Month = 30 * 86400;

void ignoreEvent(const uint8_t *, int, const uint8_t *, int)
{
}

enum class Action { Purge, UpgradeMarker, FlashChange, ReceiverChange };

} // namespace
// Stands outside the namespace, as the macro has to be used at global scope; without it Action
// could not be a test data column.
Q_DECLARE_METATYPE(Action)

class TestDataLinks : public QObject
{
    Q_OBJECT

    static void run(Action action)
    {
        switch (action) {
        case Action::Purge:
            // As the start does.
            PurgeOldFiles(AppDataDir() + QStringLiteral("/Log"));
            PurgeOldFiles(AppDataDir() + QStringLiteral("/Exception"));
            break;
        case Action::UpgradeMarker:
            UpgradeProtocol::TouchUpgradeLog();
            break;
        case Action::FlashChange: {
            QVERIFY(UsbServerC_Start(Receiver.constData(), Receiver.constData(), ignoreEvent));
            FlashDataMap image;
            QVERIFY(SimulationControl::storedImage(Receiver, &image));
            // A one-letter name in the third macro makes the image differ from the stored one, so
            // the update carries a real change.
            image.macro[2].name[0] = 'Q';
            image.macro[2].nameLength = 1;
            QVERIFY(ProtocolDataUpdate(&image));
            break;
        }
        case Action::ReceiverChange:
            QVERIFY(UsbFinderC_SetLongRangeMode(Receiver.constData(), true));
            break;
        }
        // What the change left pending is written (or refused) now.
        SimulationControl::flashFolder();
    }

private slots:
    void init()
    {
        for (const char *name : { "Log", "Exception", "Simulation" })
            FileBytes::remove(AppDataDir() + QLatin1Char('/') + QLatin1String(name));
        // Only Simulation is made again; Log and Exception exist in a row only if the row or its
        // action makes them.
        QVERIFY(QDir().mkpath(AppDataDir() + QStringLiteral("/Simulation")));
        SimulationControl::loadDefaultScenario();
    }

    void cleanup()
    {
        // The order matters: the server ends and the library goes idle before the folders are
        // removed, or a late write could put files back for the next row.
        UsbServer_Exit();
        WAIT_VERIFY(SimulationControl::libraryIdle());
        for (const char *name : { "Log", "Exception", "Simulation" })
            FileBytes::remove(AppDataDir() + QLatin1Char('/') + QLatin1String(name));
    }

    void aLinkIsNotFollowed_data()
    {
        QTest::addColumn<QString>("link"); // below the data folder
        QTest::addColumn<bool>("toFolder"); // the link names the outside folder, else its file
        QTest::addColumn<Action>("action");
        QTest::newRow("Log folder, purged") << "Log" << true << Action::Purge;
        QTest::newRow("Exception folder, purged") << "Exception" << true << Action::Purge;
        QTest::newRow("an old log in Log, purged") << "Log/old.log" << false << Action::Purge;
        QTest::newRow("an old report in Exception, purged") << "Exception/old.dmp" << false << Action::Purge;
        // There is nothing old to delete here: a marker written through the link would show as a
        // second entry beside old.log.
        QTest::newRow("Exception folder, upgrade marker") << "Exception" << true << Action::UpgradeMarker;
        QTest::newRow("flash file") << "Simulation/mouse1.flash" << false << Action::FlashChange;
        QTest::newRow("receiver options file")
            << "Simulation/sim-receiver4-0.receiver" << false << Action::ReceiverChange;
        QTest::newRow("Simulation folder, flash") << "Simulation" << true << Action::FlashChange;
        QTest::newRow("Simulation folder, receiver") << "Simulation" << true << Action::ReceiverChange;
    }
    void aLinkIsNotFollowed()
    {
        QFETCH(QString, link);
        QFETCH(bool, toFolder);
        QFETCH(Action, action);
        // The user's folder elsewhere, with a file a month old.
        QTemporaryDir outside;
        const QString usersFile = outside.filePath("old.log");
        {
            QFile file(usersFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(UsersOwn);
            // Flushed before the time is set: bytes still buffered would be written at close and
            // make the file new again, and a purge by age would then spare it for the wrong
            // reason.
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(
                QDateTime::currentDateTime().addSecs(-Month), QFileDevice::FileModificationTime));
        }
        const QString at = AppDataDir() + QLatin1Char('/') + link;
        // QFile::link does not replace what exists, so the Simulation folder made in init has to
        // go first. The next line makes the parent, such as Log for Log/old.log.
        FileBytes::remove(at);
        QVERIFY(QDir().mkpath(QFileInfo(at).path()));
        QVERIFY(QFile::link(toFolder ? outside.path() : usersFile, at));

        run(action);
        // A failed QVERIFY in run() returns from run() only, so the failure is looked up here
        // before the files are compared.
        if (QTest::currentTestFailed())
            return;

        // Hidden entries count too. The list shows a file made or deleted outside; the bytes
        // compared below show one overwritten in place.
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList({ "old.log" }));
        QFile file(usersFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), UsersOwn);
        // A write that put a regular file in the link's place would leave the target whole and
        // pass the checks above, yet lose the user's link.
        QVERIFY2(QFileInfo(at).isSymLink(), "the link itself is gone");
    }
};

QTEST_GUILESS_MAIN(TestDataLinks)
#include "tst_datalinks.moc"
