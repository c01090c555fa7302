// The receiver status-LED dialog follows the receiver record the device thread sends,
// only for a wireless mouse of mode 1 whose model has a status LED.
#include "widgets/dialogs/LedInfo.h"

#include "DeviceRead.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/settings/ConfigIni.h"

#include <QCheckBox>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Each case builds a dialog of its own, and the record goes out as the signal SigRGBValue, so the
// tests need no receiver. ResetGlobals runs before each test and each data row.
class TestLedInfo : public QObject
{
    Q_OBJECT

    // Emits the record from another thread, as the device callback does, and waits
    // until the blocking connection has delivered it.
    static void sendRecord(uint8_t option)
    {
        // Static, so the captureless lambda below can name it and the pointer in the signal
        // outlives this call. Just byte 0 is written here.
        static DongleRGB record {};
        record.bytes[0] = option;
        // A failed check returns from this helper alone, so a caller has to ask
        // QTest::currentTestFailed() before it goes on.
        QVERIFY2(emitFromDeviceThread([] { emit PostMsg::Instance()->SigRGBValue(&record); }),
            "the record was never delivered");
    }

private slots:
    void init() { ResetGlobals(); }

    // Its window-sized background is styled when the dialog first shows, not before.
    void backgroundStyledWhenShown()
    {
        LedInfo dialog;
        auto *frame = dialog.findChild<QWidget *>("LedInfoFrame");
        QVERIFY(!frame->styleSheet().contains("Back.png"));
        dialog.show();
        QVERIFY(frame->styleSheet().contains("/FormSetting/Back.png"));
    }

    void checkBoxesHaveWhiteText()
    {
        LedInfo dialog;
        for (const char *name : { "ReUntil", "ReUntil_2", "ReUntil_3" }) {
            // Styles differ in the palette role they use for a check box's text, so both have to
            // be white.
            const QPalette palette = dialog.findChild<QCheckBox *>(name)->palette();
            QCOMPARE(palette.color(QPalette::WindowText), QColor(Qt::white));
            QCOMPARE(palette.color(QPalette::ButtonText), QColor(Qt::white));
        }
    }

    void followsTheRecord_data()
    {
        QTest::addColumn<int>("driveIndex");
        QTest::addColumn<QString>("adveanced"); // empty: the shipped table
        QTest::addColumn<bool>("wired");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("checked"); // box left checked; box 0 was checked before
        // Option n checks box n - 1: option 2 ends with box 1, option 3 with box 2. The rows
        // expecting 0 are those where the record must change nothing, so the earlier choice stays.
        QTest::newRow("wireless, mode 1, option 2") << 0 << QString() << false << 1 << 2 << 1;
        QTest::newRow("wireless, mode 1, option 3") << 0 << QString() << false << 1 << 3 << 2;
        QTest::newRow("on the cable") << 0 << QString() << true << 1 << 2 << 0;
        QTest::newRow("another mode") << 0 << QString() << false << 4 << 2 << 0;
        QTest::newRow("model without a status LED") << 1 << QString() << false << 1 << 2 << 0;
        QTest::newRow("one-item list") << 0 << QString("1") << false << 1 << 2 << 0;
        QTest::newRow("option 0") << 0 << QString() << false << 1 << 0 << 0;
        QTest::newRow("option 4") << 0 << QString() << false << 1 << 4 << 0;
    }
    void followsTheRecord()
    {
        QFETCH(int, driveIndex);
        QFETCH(QString, adveanced);
        QFETCH(bool, wired);
        QFETCH(int, mode);
        QFETCH(int, option);
        QFETCH(int, checked);

        QTemporaryDir dir;
        const QString path = dir.filePath("Config.ini");
        QVERIFY(QFile::copy(AppDir() + "/usersetting/Config.ini", path));
        // QFile::copy carries the permissions over, so a copy of a read-only file could not be
        // written below.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        if (!adveanced.isEmpty()) {
            // The end of this block destroys ini, which writes the value to disk before ConfigIni
            // opens the same path. Sections count from 1: drive 0 is changed under Drive1.
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("Drive%1/Adveanced").arg(driveIndex + 1), adveanced);
        }
        ConfigIni store(path);
        ConfigIni::ReplaceInstance(&store);

        currentDevice.driveIndex = driveIndex;
        currentDevice.wired = wired;
        currentDevice.mode = uint8_t(mode);
        LedInfo dialog;
        QCheckBox *boxes[] = { dialog.findChild<QCheckBox *>("ReUntil"),
            dialog.findChild<QCheckBox *>("ReUntil_2"), dialog.findChild<QCheckBox *>("ReUntil_3") };
        // Box 0 starts checked, so an accepted record must also clear it, and an ignored one shows
        // as no change.
        boxes[0]->setChecked(true);
        sendRecord(uint8_t(option));
        // store is a local object, so the shared instance has to let go of it before the returns
        // below.
        ConfigIni::ReplaceInstance(nullptr);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(boxes[i]->isChecked(), i == checked);
    }
};

QTEST_MAIN(TestLedInfo)
#include "tst_ledinfo.moc"
