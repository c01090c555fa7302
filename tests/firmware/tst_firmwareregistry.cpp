// The firmware records as the native settings store keeps them.
#include "core/firmware/FirmwareRegistry.h"
#include "core/platform/Registry.h"

#include "ChildRun.h"
#include "FileBytes.h"
#include "ReadOnlyFolder.h"

#include <QtTest>

class TestFirmwareRegistry : public QObject
{
    Q_OBJECT

private slots:
    // Value names carry the Config.ini texts as they stand: CID "23", the model's MID.
    void mouseVersionPerModel()
    {
        FirmwareRegistry::WriteMouseVersion(0, QStringLiteral("v2.03"));
        FirmwareRegistry::WriteMouseVersion(2, QStringLiteral("v1.0A"));
        auto registry = openFirmwareRegistry();
        QCOMPARE(registry->value(QStringLiteral("MouseVer234")), QStringLiteral("v2.03"));
        QCOMPARE(registry->value(QStringLiteral("MouseVer235")), QStringLiteral("v1.0A"));
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(0), QStringLiteral("v2.03"));
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(1), QString());
    }

    // A version the key would not take is the model's from then on, its file left as it
    // was; a version taken later is read again, the other models' records untouched.
    void mouseVersionTheKeyWouldNotTake()
    {
        QVERIFY(FirmwareRegistry::WriteMouseVersion(0, QStringLiteral("v1.05")));
        QVERIFY(FirmwareRegistry::WriteMouseVersion(2, QStringLiteral("v1.0A")));
        {
            ReadOnlyFolder readOnly(FirmwareRegistry::Folder());
            QVERIFY(readOnly.holds());
            QVERIFY(!FirmwareRegistry::WriteMouseVersion(0, QStringLiteral("v1.20")));
        }
        QCOMPARE(openFirmwareRegistry()->value(QStringLiteral("MouseVer234")), QStringLiteral("v1.05"));
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(0), QStringLiteral("v1.20"));
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(2), QStringLiteral("v1.0A"));
        QVERIFY(FirmwareRegistry::WriteMouseVersion(0, QStringLiteral("v1.30")));
        QCOMPARE(openFirmwareRegistry()->value(QStringLiteral("MouseVer234")), QStringLiteral("v1.30"));
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(0), QStringLiteral("v1.30"));
        // The file's own version again, once written whole.
        QVERIFY(FirmwareRegistry::WriteMouseVersion(0, QStringLiteral("v1.05")));
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(0), QStringLiteral("v1.05"));
    }

    void updateFailInfo()
    {
        FirmwareRegistry::WriteUpdateFailInfo(210, 4, 3, 7);
        QCOMPARE(openFirmwareRegistry()->value(QStringLiteral("UpdateFailInfo")),
            QStringLiteral("210,4,3,7"));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QStringLiteral("210,4,3,7"));
        FirmwareRegistry::RemoveUpdateFailInfo();
        QVERIFY(!openFirmwareRegistry()->contains(QStringLiteral("UpdateFailInfo")));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
    }

    // A flash's record stands while it runs; a refused start puts back what stood before,
    // text for text, or nothing when nothing stood.
    void flashRecordAndItsRestore_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("no record") << QString();
        QTest::newRow("a record as another writer spelt it") << QStringLiteral("210,1,023,7");
    }
    void flashRecordAndItsRestore()
    {
        QFETCH(QString, before);
        FirmwareRegistry::RestoreUpdateFailInfo(before);
        bool written = false;
        QCOMPARE(FirmwareRegistry::MarkFlashStarting(211, 4, 23, 4, &written), before);
        QVERIFY(written);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QStringLiteral("211,4,23,4"));
        FirmwareRegistry::RestoreUpdateFailInfo(before);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), before);
        QCOMPARE(openFirmwareRegistry()->contains(QStringLiteral("UpdateFailInfo")), !before.isEmpty());
    }

    // In a folder that takes no write, a flash whose record stands already (the same
    // numbers, however spelt, also a record kept void after an earlier success) starts,
    // the file untouched and the record reading as itself; a flash whose record would
    // have to be written does not start, and nothing changes.
    void flashStartInAFolderThatTakesNoWrite_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("keptVoid");
        QTest::addColumn<bool>("stands");
        QTest::newRow("no record") << QString() << false << false;
        QTest::newRow("another device's record") << QStringLiteral("210,4,23,4") << false << false;
        QTest::newRow("a receiver of another class") << QStringLiteral("211,8,23,4") << false << false;
        QTest::newRow("the same record") << QStringLiteral("211,4,23,4") << false << true;
        QTest::newRow("the same record, the CID as \"023\"")
            << QStringLiteral("211,4,023,4") << false << true;
        QTest::newRow("the same record, kept void") << QStringLiteral("211,4,23,4") << true << true;
        QTest::newRow("another record, kept void") << QStringLiteral("210,4,23,4") << true << false;
    }
    void flashStartInAFolderThatTakesNoWrite()
    {
        QFETCH(QString, before);
        QFETCH(bool, keptVoid);
        QFETCH(bool, stands);
        FirmwareRegistry::WriteMouseVersion(0, QStringLiteral("v1.05"));
        FirmwareRegistry::RestoreUpdateFailInfo(before);
        const QString key = openFirmwareRegistry()->fileName();
        const QByteArray bytes = FileBytes::read(key);
        ReadOnlyFolder readOnly(FirmwareRegistry::Folder());
        QVERIFY(readOnly.holds());
        if (keptVoid) {
            QVERIFY(!FirmwareRegistry::RemoveUpdateFailInfo());
            QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
        }
        const QString read = keptVoid ? QString() : before;
        bool written = !stands;
        QCOMPARE(FirmwareRegistry::MarkFlashStarting(211, 4, 23, 4, &written), read);
        QCOMPARE(written, stands);
        QCOMPARE(FileBytes::read(key), bytes);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), stands ? before : read);
        readOnly.release();
        FirmwareRegistry::RemoveUpdateFailInfo();
    }

    // A record the key would not give up reads as none; a record written after it in the
    // same run, by a failure or by a flash's start, reads as itself, whatever its text.
    void aRecordWrittenAfterAVoidOneStands_data()
    {
        QTest::addColumn<bool>("flashStart");
        QTest::addColumn<QString>("record");
        QTest::newRow("a failure of the same device") << false << QStringLiteral("211,4,23,4");
        QTest::newRow("a failure of another device") << false << QStringLiteral("210,4,23,4");
        QTest::newRow("a flash of the same device") << true << QStringLiteral("211,4,23,4");
        QTest::newRow("a flash of another device") << true << QStringLiteral("210,4,23,4");
    }
    void aRecordWrittenAfterAVoidOneStands()
    {
        QFETCH(bool, flashStart);
        QFETCH(QString, record);
        FirmwareRegistry::WriteUpdateFailInfo(211, 4, 23, 4);
        {
            ReadOnlyFolder readOnly(FirmwareRegistry::Folder());
            QVERIFY(readOnly.holds());
            QVERIFY(!FirmwareRegistry::RemoveUpdateFailInfo());
        }
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
        QCOMPARE(
            openFirmwareRegistry()->value(QStringLiteral("UpdateFailInfo")), QStringLiteral("211,4,23,4"));
        const QStringList f = record.split(QLatin1Char(','));
        if (flashStart) {
            bool written = false;
            QCOMPARE(FirmwareRegistry::MarkFlashStarting(
                         f.at(0).toInt(), f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt(), &written),
                QString());
            QVERIFY(written);
        } else {
            QVERIFY(FirmwareRegistry::WriteUpdateFailInfo(
                f.at(0).toInt(), f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt()));
        }
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), record);
        QVERIFY(FirmwareRegistry::UpdateFailInfoIs(
            f.at(0).toInt(), f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt()));
        FirmwareRegistry::RemoveUpdateFailInfo();
    }

    // A later run finds the records where this one left them: the key's file, read as
    // bytes by another process, under the per-user key path the application opens.
    void recordsLieWhereALaterRunReadsThem()
    {
        FirmwareRegistry::WriteMouseVersion(0, QStringLiteral("v3.01"));
        FirmwareRegistry::WriteUpdateFailInfo(211, 8, 23, 4);
        const QString key = qEnvironmentVariable("XDG_CONFIG_HOME")
            + QStringLiteral("/Software/VARNDEL Driver/VARNDEL Driver/Mouse Drive Test.conf");
        QProcess cat;
        cat.start(QStringLiteral("cat"), { key });
        // Long: on a busy machine the other process can be held for seconds.
        QVERIFY2(childEnded(cat, 20000), "cat did not finish");
        QVERIFY2(cat.exitCode() == 0, qPrintable(QString::fromLocal8Bit(cat.readAllStandardError())));
        const QByteArray bytes = cat.readAllStandardOutput();
        QVERIFY2(bytes.contains("MouseVer234=v3.01\n"), bytes.constData());
        QVERIFY2(bytes.contains("UpdateFailInfo=\"211,8,23,4\"\n"), bytes.constData());
        FirmwareRegistry::RemoveUpdateFailInfo();
    }
};

QTEST_MAIN(TestFirmwareRegistry)
#include "tst_firmwareregistry.moc"
