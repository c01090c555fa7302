// The firmware records as the native settings store keeps them.
#include "firmware/FirmwareRegistry.h"
#include "platform/Registry.h"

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
        QCOMPARE(registry->value(QStringLiteral("MouseVer234")).toString(), QStringLiteral("v2.03"));
        QCOMPARE(registry->value(QStringLiteral("MouseVer235")).toString(), QStringLiteral("v1.0A"));
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(0), QStringLiteral("v2.03"));
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(1), QString());
    }

    void updateFailInfo()
    {
        FirmwareRegistry::WriteUpdateFailInfo(210, 4, 3, 7);
        QCOMPARE(openFirmwareRegistry()->value(QStringLiteral("UpdateFailInfo")).toString(),
            QStringLiteral("210,4,3,7"));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QStringLiteral("210,4,3,7"));
        FirmwareRegistry::RemoveUpdateFailInfo();
        QVERIFY(!openFirmwareRegistry()->contains(QStringLiteral("UpdateFailInfo")));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
    }
};

QTEST_MAIN(TestFirmwareRegistry)
#include "tst_firmwareregistry.moc"
