// The window on a full config folder: opening the mouse reports its version, which the
// firmware key cannot take then. The key file keeps every byte, the record of a failed
// upgrade with it, so the next start still offers the repair.
#include "FullDisk.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "WaitUntil.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/platform/Registry.h"
#include "hidusb/SimulationControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class TestFullConfigFolder : public WindowTest
{
    Q_OBJECT

private slots:
    void openingKeepsTheKeyFile()
    {
        const QString key = openFirmwareRegistry()->fileName();
        // An older version of the mouse on record, so its report changes the key.
        const QByteArray before = "[General]\nMouseVer234=v0.99\nUpdateFailInfo=\"211,8,23,4\"\n";
        QVERIFY(QDir().mkpath(QFileInfo(key).path()));
        {
            QFile file(key);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(before), qint64(before.size()));
        }
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        {
            FullDisk full;
            clickTheOneTile(butler);
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered() && workerThread->isFinished()
                    && !currentDevice.mouseVersion.isEmpty(),
                "the opened mouse never reported its version", 10000);
        }
        QVERIFY(currentDevice.mouseVersion != QString("v0.99"));
        QFile file(key);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString("211,8,23,4"));
        QFile::remove(key);
    }
};

QTEST_MAIN(TestFullConfigFolder)
#include "tst_fullconfigfolder.moc"
