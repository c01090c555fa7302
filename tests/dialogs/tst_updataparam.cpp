/*
 * Drives the wait notice through its three jobs: importing a settings file, waiting for the pages
 * after a reset, and the plain wait after a device is opened. A simulated device library stands in
 * for the hardware, and a manual clock lets the waits be compared to the millisecond. A typical
 * test sets the globals and the notice's public fields, lets runJob or runStartedJob fire the
 * notice's timer, then compares the recorded hub signals, the held image and the images stored in
 * the simulated mice. The globals, the clock and the simulator are shared by the whole process, so
 * init() and cleanup() must bring them back to a known state around each row.
 */
#include "DeviceRead.h"
#include "HubRecorder.h"
#include "ImageFixtures.h"
#include "ModalButler.h"

#include "WaitUntil.h"
#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/settings/LanguageLoader.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/dialogs/InportFail.h"
#include "widgets/dialogs/UpDataParam.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <functional>

namespace
{
const quint32 ImageSize = sizeof(FlashDataMap);
const QByteArray Receiver = "sim:receiver4:0";
const QString SwitchedText
    = QStringLiteral("The mouse or its profile changed meanwhile. Nothing was imported; please import again");

// For tests that do not need the device's events: the page flags then change only where the test
// or the notice sets them.
void ignoreEvent(const uint8_t *, int, const uint8_t *, int)
{
}

// A patterned image whose stage count the shipped models accept.
FlashDataMap stagedImage(uint8_t seed)
{
    // Only values a mouse can store: the import refuses any other.
    FlashDataMap image = fittedPatternImage(seed);
    // The current stage counts from 0, so with four stages the highest valid value is 3.
    image.dpiStageCount = 4;
    image.dpiStageCurrent = 1;
    return image;
}

// Gives exactly 12 bytes: "Reriv" becomes its 5 letters and 7 zeros.
QByteArray textField(const QByteArray &text)
{
    // Cutting to 12 first keeps the padding length below from going negative.
    QByteArray field = text.left(12);
    field.append(QByteArray(12 - field.size(), '\0'));
    return field;
}

// A settings export file as the key page writes it, with every part replaceable.
QByteArray exportFile(const QByteArray &tag, const QByteArray &sensor, const QByteArray &image)
{
    QByteArray file;
    // QDataStream::writeBytes puts a 4-byte big-endian length before each block. With two 12-byte
    // fields the image therefore starts at 4 + 12 + 4 + 12 + 4 = 36.
    QDataStream out(&file, QIODevice::WriteOnly);
    out.writeBytes(tag.constData(), uint(tag.size()));
    out.writeBytes(sensor.constData(), uint(sensor.size()));
    out.writeBytes(image.constData(), uint(image.size()));
    return file;
}

// Sets the three page flags once the manual clock has passed a point in time, as the
// pages do when the device's image reaches them.
class PageRefill : public QObject
{
public:
    // The time is absolute on the manual clock, not a delay; the largest qint64 means the flags
    // are never set.
    explicit PageRefill(qint64 dueAt)
    {
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [dueAt] {
            if (Clock::nowMs() >= dueAt)
                lightPageRefreshed = sensorPageRefreshed = keyPageRefreshed = true;
        });
        // With interval 0 the check runs on every pass of the event loop, so it follows the manual
        // clock however far that jumps.
        poll->start(0);
    }
};
} // namespace

class TestUpDataParam : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    HubRecorder *hub = nullptr;

    // Returns an empty path when the file cannot be opened. The QFile closes on return, so the
    // bytes are on disk before a notice reads them.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(bytes);
        return path;
    }

    // Runs the notice's job at once instead of after 2500 ms; returns the manual time it took.
    qint64 runJob(UpDataParam &notice)
    {
        notice.StartTimer();
        QTimer *timer = notice.findChild<QTimer *>();
        // The job becomes due at once but runs only when exec() below turns the event loop, so the
        // notice is already modal by then.
        timer->start(0);
        // Only manual time is counted, so a wait of five 500 ms steps gives exactly 2500 on any
        // machine.
        const qint64 start = Clock::nowMs();
        // A job that never closed the notice would keep exec() from returning; the deadline turns
        // that into a failure. It is reported with qFail because QVERIFY contains a plain return,
        // which a function returning a value cannot use.
        const ModalDeadline deadline(&notice);
        notice.exec();
        if (deadline.expired())
            QTest::qFail("the notice's job did not close it", __FILE__, __LINE__);
        return Clock::nowMs() - start;
    }

    // The receiver opened and bound, as the worker binds it, its events going to callback.
    void bindOpenedReceiver(DeviceEventCallback callback = ignoreEvent)
    {
        DeviceAllInfo receiver;
        receiver.path = QString::fromLatin1(Receiver);
        // The receiver is selected before it is bound, and both steps use the same path.
        OpenedDevice::select(receiver);
        devicePath = Receiver;
        QVERIFY(SettingsImage::bind(Receiver, receiver, callback));
    }

    // The receiver opened and bound with the device callback, and its mouse's image read.
    void bindAndReadOpenedReceiver()
    {
        bindOpenedReceiver(DeviceDataCallback);
        // A failed QVERIFY leaves only the helper it stands in, so each caller has to look for the
        // failure itself before going on.
        if (QTest::currentTestFailed())
            return;
        SettingsImage::requestFullRead();
        settleOnTheMousesImage();
    }

    // Until the image held is the bound mouse's own for its profile, asking again as
    // the online poll does.
    void settleOnTheMousesImage()
    {
        // An idle library is not enough: a read may have been lost, or the image held may belong
        // to the profile left behind. The wait ends only when an image of the opened device is
        // held, for its current profile, with no answer outstanding.
        QVERIFY2(runEventsUntilQuiet([] {
            SettingsImage::askAgainForLostReads();
            return SimulationControl::libraryIdle() && SettingsImage::holdsReadOfOpenedDevice()
                && !SettingsImage::holdsOtherProfile() && !SettingsImage::awaitsAnswers();
        }),
            "the mouse's image never came");
    }

    // Runs the job of a notice whose timer was started already.
    void runStartedJob(UpDataParam &notice)
    {
        // StartTimer is not called again here. The tests call it before they switch the mouse or
        // profile, and a second call would make the notice start from the state after the switch.
        notice.findChild<QTimer *>()->start(0);
        const ModalDeadline deadline(&notice);
        notice.exec();
        QVERIFY2(!deadline.expired(), "the notice's job did not close it");
        // The library may still be writing when the notice closes, so the stored images are
        // compared only once it is idle.
        QVERIFY(runEventsUntilQuiet(SimulationControl::libraryIdle));
    }

private slots:
    void initTestCase()
    {
        Clock::setManual(true);
        LanguageLoader().LoadLanguageTexts(QCoreApplication::applicationDirPath() + "/Language");
        QVERIFY(dir.isValid());
        // One recorder listens for the whole run; init() empties its log before each test.
        hub = new HubRecorder;
    }

    void init()
    {
        hub->clear();
        ResetGlobals();
        currentDevice.driveIndex = 0; // Drive1: sensor 3395, at most 8 stages
        // Seed 3 is used for the held image only, so it can be told from the files and caches
        // built with seeds 5, 9, 21 and 40.
        flashDataMap = stagedImage(3);
        deviceCacheName = deviceCacheNameRead = QStringLiteral("Device_CID17_MID01.bin");
        // A cache left by an earlier test would fill the pages in the tests that expect none.
        QFile::remove(DeviceInfoFile::CachePath(deviceCacheName));
        importResult = 0;

        // The stored images go before the scenario is loaded, so an import from an earlier test
        // does not come back as the mouse's own settings.
        QDir(SimulationControl::flashFolder()).removeRecursively();
        SimulationControl::loadDefaultScenario();
        SimulationControl::resetCallCounts();
        QVERIFY(UsbServerC_Start(Receiver.constData(), Receiver.constData(), ignoreEvent));
    }

    void cleanup()
    {
        UsbServer_Exit();
        // Work still under way in the library would otherwise run on into the next test's globals.
        WAIT_VERIFY(SimulationControl::libraryIdle());
    }

    void timerIsOneShotOf2500ms()
    {
        // The other tests restart the timer with 0, so this is the one place where the real
        // interval is checked.
        UpDataParam notice;
        notice.StartTimer();
        QTimer *timer = notice.findChild<QTimer *>();
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 2500);
        QVERIFY(timer->isSingleShot());
        QVERIFY(timer->isActive());
        QCOMPARE(notice.findChild<QLabel *>("label")->text(),
            QStringLiteral("Please wait, we are updating the setting"));
    }

    // The window's one wait notice closes and shows again between two checks of the
    // tests' butler, as a re-read's wait follows an opening's: each showing is answered.
    void butlerAnswersTheNoticeShownAgain()
    {
        ModalButler butler;
        int answers = 0;
        butler.setAnswer("UpDataParam", [&answers](QWidget *) { ++answers; });
        UpDataParam notice;
        notice.setWindowModality(Qt::ApplicationModal);
        notice.show();
        // The first answer must have come before the notice is hidden, or the two showings could
        // count as one.
        WAIT_COMPARE_WITH_TIMEOUT(answers, 1, 2000);
        // No event runs between hide() and show(), so a butler that only compared visibility at
        // its checks would see one unbroken showing and answer once.
        notice.hide();
        notice.show();
        WAIT_COMPARE_WITH_TIMEOUT(answers, 2, 2000);
        QCOMPARE(butler.seen, (QStringList { "UpDataParam", "UpDataParam" }));
        notice.hide();
    }

    void importConfigFile_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no file at all
        // 0 accepts the file, 1 means it is not a valid settings file, and 2 means it does not
        // match this device.
        QTest::addColumn<int>("result");

        const QByteArray tag = textField("Reriv");
        const QByteArray sensor = textField("3395");
        const QByteArray image = bytesOf(stagedImage(5));
        auto withStages = [](int count, int current) {
            FlashDataMap copy = stagedImage(5);
            copy.dpiStageCount = uint8_t(count);
            copy.dpiStageCurrent = uint8_t(current);
            return bytesOf(copy);
        };
        // An empty image leaves a 4-byte zero length at the end. It is replaced by 0x7fffffff,
        // about 2 GB, with the real image after it, so the reader has to check the length against
        // what the file holds.
        QByteArray hugePrefix = exportFile(tag, sensor, QByteArray());
        hugePrefix.chop(4);
        hugePrefix.append("\x7f\xff\xff\xff", 4);
        hugePrefix.append(image);

        QTest::newRow("good file") << exportFile(tag, sensor, image) << 0;
        // This image takes one end of several ranges at once and the next row takes the other, so
        // a limit set one too tight refuses a file that is valid.
        FlashDataMap edges = stagedImage(5);
        edges.liftOffDistance = 3;
        edges.angleTune = -30;
        edges.performanceTime = 240;
        edges.dpiLedMode = 2;
        edges.dpiLedSpeed = 5;
        edges.lightMode = 6;
        edges.lightSpeed = 9;
        edges.lightBrightness = 9;
        edges.keyFunction[0] = KeyFunction { 1, 16, 0 };
        edges.keyFunction[1] = KeyFunction { 4, 10, 3 };
        edges.keyFunction[2] = KeyFunction { 6, 15, 255 };
        edges.keyFunction[3] = KeyFunction { 8, 4, 0 };
        QTest::newRow("values at the ends of their ranges") << exportFile(tag, sensor, bytesOf(edges)) << 0;
        // The same image is changed further, so the fields not named again, such as
        // performanceTime at 240, keep their values from the row above.
        edges.angleTune = 30;
        edges.liftOffDistance = 1;
        edges.dpiLedSpeed = 1;
        edges.lightMode = 1;
        edges.keyFunction[2] = KeyFunction { 6, 0, 250 };
        QTest::newRow("values at the other ends") << exportFile(tag, sensor, bytesOf(edges)) << 0;
        // A null array stands for no file. The "empty file" row passes an array that is empty but
        // not null, so there a file of 0 bytes is really written.
        QTest::newRow("missing file") << QByteArray() << 1;
        QTest::newRow("wrong tag") << exportFile(textField("Rerix"), sensor, image) << 1;
        // The text fills all 12 bytes, 5 + 5 + 2, which leaves no zero to end it; a reader that
        // compared only the first five letters would accept it.
        QTest::newRow("tag without zero") << exportFile("RerivRerivRe", sensor, image) << 1;
        QTest::newRow("other sensor") << exportFile(tag, textField("3950"), image) << 2;
        // Stage 7 is the last of 8 counted from 0, so both values sit exactly on their limits.
        QTest::newRow("stages equal to the maximum") << exportFile(tag, sensor, withStages(8, 7)) << 0;
        QTest::newRow("stages above the maximum") << exportFile(tag, sensor, withStages(9, 0)) << 2;
        QTest::newRow("no stage") << exportFile(tag, sensor, withStages(0, 0)) << 2;
        // With four stages the valid values are 0 to 3, so 4 is the first one beyond.
        QTest::newRow("current stage beyond the count") << exportFile(tag, sensor, withStages(4, 4)) << 2;
        // The length prefix agrees with the shortened block, so only a comparison with the image
        // size can refuse it.
        QTest::newRow("image block one byte short")
            << exportFile(tag, sensor, image.left(ImageSize - 1)) << 1;
        QTest::newRow("image block one byte long")
            << exportFile(tag, sensor, image + QByteArray(1, 'x')) << 1;
        QTest::newRow("length prefix far beyond the file") << hugePrefix << 1;
        // Keeps the 36 bytes before the image and 100 bytes of it, while the prefix still promises
        // the whole image.
        QTest::newRow("file cut inside the image") << exportFile(tag, sensor, image).left(36 + 100) << 1;
        QTest::newRow("empty file") << QByteArray("", 0) << 1;
    }

    void importConfigFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, result);
        const QString path = file.isNull() ? dir.filePath("absent.bin") : writeFile("import.bin", file);

        FlashDataMap buffer;
        // A fill of 0xAB makes a partial write visible when a file is refused.
        std::memset(&buffer, 0xAB, sizeof buffer);
        const QByteArray before = bytesOf(buffer);
        QCOMPARE(UpDataParam::ImportConfigFile(path, reinterpret_cast<unsigned char *>(&buffer)), result);
        // The image is the last block, so the file's last ImageSize bytes are what the buffer must
        // hold.
        if (result == 0)
            QCOMPARE(bytesOf(buffer), file.right(int(ImageSize)));
        else
            QCOMPARE(bytesOf(buffer), before); // a refused file leaves the buffer alone
    }

    void refusedImportShowsWhyAndChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("not a settings file") << exportFile(textField("Other"), textField("3395"),
            bytesOf(stagedImage(9))) << 1 << QStringLiteral("This file is not a valid settings file");
        QTest::newRow("other sensor")
            << exportFile(textField("Reriv"), textField("3950"), bytesOf(stagedImage(9))) << 2
            << QStringLiteral("The settings file does not match this device");
        // Values no mouse can hold: sent as they stand, the mouse would store them.
        const QString invalid = QStringLiteral("This file is not a valid settings file");
        // Starts from an image the import accepts and changes one thing, with the right tag and
        // sensor, so a refusal can come only from that change.
        auto corrupted = [](std::function<void(FlashDataMap &)> change) {
            FlashDataMap image = stagedImage(9);
            change(image);
            return exportFile(textField("Reriv"), textField("3395"), bytesOf(image));
        };
        QTest::newRow("report-rate code outside the table")
            << corrupted([](FlashDataMap &m) { m.reportRate = 3; }) << 1 << invalid;
        QTest::newRow("debounce 250 ms")
            << corrupted([](FlashDataMap &m) { m.debounceMs = 250; }) << 1 << invalid;
        QTest::newRow("unknown key kind")
            << corrupted([](FlashDataMap &m) { m.keyFunction[5].kind = 12; }) << 1 << invalid;
        QTest::newRow("200 key events")
            << corrupted([](FlashDataMap &m) { m.keyEvents[2].count = 200; }) << 1 << invalid;
        QTest::newRow("99-byte macro name")
            << corrupted([](FlashDataMap &m) { m.macro[7].nameLength = 99; }) << 1 << invalid;
        QTest::newRow("250 macro events")
            << corrupted([](FlashDataMap &m) { m.macro[15].eventCount = 250; }) << 1 << invalid;
        // One row for each field with a range, just outside it.
        const QList<QPair<const char *, std::function<void(FlashDataMap &)>>> outside {
            { "20K fps 2", [](FlashDataMap &m) { m.kfps20 = 2; } },
            { "lift-off 0", [](FlashDataMap &m) { m.liftOffDistance = 0; } },
            { "lift-off 9", [](FlashDataMap &m) { m.liftOffDistance = 9; } },
            { "motion sync 7", [](FlashDataMap &m) { m.motionSync = 7; } },
            { "angle snapping 2", [](FlashDataMap &m) { m.angleSnapping = 2; } },
            { "ripple control 2", [](FlashDataMap &m) { m.rippleControl = 2; } },
            { "light off while moving 2", [](FlashDataMap &m) { m.movingOffLight = 2; } },
            { "performance 2", [](FlashDataMap &m) { m.performance = 2; } },
            { "performance time 5", [](FlashDataMap &m) { m.performanceTime = 5; } },
            { "angle tune 100", [](FlashDataMap &m) { m.angleTune = 100; } },
            { "angle tune -31", [](FlashDataMap &m) { m.angleTune = -31; } },
            { "angle-tune mark 2", [](FlashDataMap &m) { m.angleTuneSet = 2; } },
            { "DPI-light mode 9", [](FlashDataMap &m) { m.dpiLedMode = 9; } },
            { "DPI-light mode 0", [](FlashDataMap &m) { m.dpiLedMode = 0; } },
            { "DPI-light speed 0", [](FlashDataMap &m) { m.dpiLedSpeed = 0; } },
            { "DPI-light speed 6", [](FlashDataMap &m) { m.dpiLedSpeed = 6; } },
            { "DPI light on 2", [](FlashDataMap &m) { m.dpiLedOn = 2; } },
            { "light mode 200", [](FlashDataMap &m) { m.lightMode = 200; } },
            { "light mode 7", [](FlashDataMap &m) { m.lightMode = 7; } },
            { "light speed 50", [](FlashDataMap &m) { m.lightSpeed = 50; } },
            { "light brightness 10", [](FlashDataMap &m) { m.lightBrightness = 10; } },
            { "light on 2", [](FlashDataMap &m) { m.lightOn = 2; } },
            { "stage step bits X and Y apart", [](FlashDataMap &m) { m.dpiStage[6].range = 0x21; } },
            { "mouse-button parameter 3", [](FlashDataMap &m) { m.keyFunction[0] = KeyFunction { 1, 3, 0 }; } },
            { "DPI switch 4", [](FlashDataMap &m) { m.keyFunction[1] = KeyFunction { 2, 4, 0 }; } },
            { "horizontal scroll 3", [](FlashDataMap &m) { m.keyFunction[2] = KeyFunction { 3, 3, 0 }; } },
            { "rapid-fire interval 9", [](FlashDataMap &m) { m.keyFunction[3] = KeyFunction { 4, 9, 0 }; } },
            { "rapid-fire count 4", [](FlashDataMap &m) { m.keyFunction[3] = KeyFunction { 4, 10, 4 }; } },
            { "macro number 16", [](FlashDataMap &m) { m.keyFunction[4] = KeyFunction { 6, 16, 1 }; } },
            { "macro repeat 0", [](FlashDataMap &m) { m.keyFunction[4] = KeyFunction { 6, 4, 0 }; } },
            { "macro repeat 251", [](FlashDataMap &m) { m.keyFunction[4] = KeyFunction { 6, 4, 251 }; } },
            { "light toggle 2", [](FlashDataMap &m) { m.keyFunction[5] = KeyFunction { 8, 2, 0 }; } },
            { "vertical scroll 0", [](FlashDataMap &m) { m.keyFunction[6] = KeyFunction { 11, 0, 0 }; } },
            { "key event of type 4",
                [](FlashDataMap &m) {
                    // The count makes event 0 one that is in use, so its bad value has to be
                    // looked at.
                    m.keyEvents[7].count = 1;
                    // The type is the second value and the action the first: { 0, 4, 1, 10 } has
                    // type 4, and { 2, 1, 4, 10 } in the next row has action 2.
                    m.keyEvents[7].events[0] = KeyEvent { 0, 4, 1, 10 };
                } },
            { "key event action 2",
                [](FlashDataMap &m) {
                    m.keyEvents[7].count = 1;
                    m.keyEvents[7].events[0] = KeyEvent { 2, 1, 4, 10 };
                } },
            { "macro event of type 2",
                [](FlashDataMap &m) {
                    m.macro[8].eventCount = 1;
                    m.macro[8].events[0] = KeyEvent { 0, 2, 0xE9, 10 };
                } },
        };
        for (const auto &row : outside)
            QTest::newRow(row.first) << corrupted(row.second) << 1 << invalid;
    }

    void refusedImportShowsWhyAndChangesNothing()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, result);
        QFETCH(QString, text);
        // Seed 3 is held and the files use seed 9, so a refused image that slipped through would
        // show.
        const QByteArray imageBefore = bytesOf(flashDataMap);

        UpDataParam notice;
        notice.importPath = writeFile("refused.bin", file);
        notice.importRequested = true;
        QString shown;
        ModalButler butler;
        // The failure dialog opens while runJob is still inside exec(), so the answer must be set
        // up beforehand. The text is read before the click, since the click closes the dialog.
        butler.setAnswer("InportFail", [&shown](QWidget *modal) {
            shown = modal->findChild<QLabel *>("label")->text();
            QTest::mouseClick(modal->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
        });
        runJob(notice);

        QCOMPARE(importResult, result);
        QCOMPARE(shown, text);
        // The version signal is the only one: the pages are not refilled, and a bad file is not
        // reported as a mouse that is off line.
        QCOMPARE(hub->log, QStringList { "SigSetver(4)" });
        QCOMPARE(bytesOf(flashDataMap), imageBefore);
        // The refusal has to come before anything is sent, not after the mouse has turned the data
        // down.
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        // The request is used up even by a refused file; left set, it would make the notice's next
        // job an import again.
        QVERIFY(!notice.importRequested);
        QVERIFY(!notice.isVisible());
    }

    void importGoesToTheDeviceFirst_data()
    {
        QTest::addColumn<int>("failure"); // 0 none, 1 mouse offline, 2 send fails, 3 no device bound
        QTest::newRow("accepted") << 0;
        QTest::newRow("mouse offline") << 1;
        QTest::newRow("send fails") << 2;
        QTest::newRow("no device bound") << 3;
    }

    void importGoesToTheDeviceFirst()
    {
        QFETCH(int, failure);
        FlashDataMap deviceBefore;
        // Read before any failure is arranged, as both the base of the import and the state a
        // failed import must leave.
        QVERIFY(SimulationControl::storedImage(Receiver, &deviceBefore));
        // The device's own settings with other header values, so the device can hold it.
        FlashDataMap imported = deviceBefore;
        imported.reportRate = 2;
        imported.dpiStageCount = 5;
        imported.dpiStageCurrent = 3;
        imported.liftOffDistance = 2;
        imported.dpiStage[3].red = 0x5A;
        // If the two images were equal, the comparisons below could not tell an import that
        // arrived from one that did not.
        QVERIFY(bytesOf(imported) != bytesOf(deviceBefore));
        if (failure == 1)
            SimulationControl::setOnline(Receiver, false);
        // Arranged last, just before the job, so the send that fails is the import's own.
        if (failure == 2)
            SimulationControl::failNextSend();
        if (failure == 3)
            UsbServer_Exit();
        const QByteArray imageBefore = bytesOf(flashDataMap);

        UpDataParam notice;
        notice.importPath
            = writeFile("good.bin", exportFile(textField("Reriv"), textField("3395"), bytesOf(imported)));
        notice.importRequested = true;
        const qint64 took = runJob(notice);

        // This result speaks of the file alone. It stays 0 when the send fails, and that failure
        // shows as SigMouseOffLineo(0) instead.
        QCOMPARE(importResult, 0);
        FlashDataMap deviceAfter;
        QVERIFY(SimulationControl::storedImage(Receiver, &deviceAfter));
        if (failure == 0) {
            QCOMPARE(bytesOf(deviceAfter), bytesOf(imported));
            QCOMPARE(bytesOf(flashDataMap), bytesOf(imported));
            // The three page signals come before SigFormB, and each carries the imported image.
            QCOMPARE(hub->log,
                (QStringList { "SigSetver(4)", "SigUpDataLightUIA(image)", "SigUpDataSensorUIB(image)",
                    "SigUpDataButtonUIC(image)", "SigFormB()" }));
            QCOMPARE(
                hub->images, (QList<QByteArray> { bytesOf(imported), bytesOf(imported), bytesOf(imported) }));
            QCOMPARE(took, qint64(5 * 500)); // the pages refill while the notice stands
        } else {
            // Settings the device never got are not shown as if it had.
            QCOMPARE(bytesOf(deviceAfter), bytesOf(deviceBefore));
            QCOMPARE(bytesOf(flashDataMap), imageBefore);
            QCOMPARE(hub->log, (QStringList { "SigSetver(4)", "SigMouseOffLineo(0)" }));
        }
        QVERIFY(!notice.importRequested);
    }

    void resetWait_data()
    {
        QTest::addColumn<qint64>("refillAt"); // -1: the pages never refill
        QTest::addColumn<qint64>("closesAfter");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("already refilled") << qint64(0) << qint64(2000) << QStringList();
        // The flags are looked at every 500 ms, so a refill at 1200 is seen at 1500; 2000 ms of
        // settling follow, and the notice closes at 3500.
        QTest::newRow("refilled after 1.2 s") << qint64(1200) << qint64(1500 + 2000) << QStringList();
        // 5500 is the last look that can still succeed; at 6000 the wait gives up and reports the
        // mouse as off line.
        QTest::newRow("refilled at the last test") << qint64(5500) << qint64(5500 + 2000) << QStringList();
        QTest::newRow("never refilled")
            << qint64(-1) << qint64(6000 + 2000) << QStringList { "SigMouseOffLineo(0)" };
    }

    void resetWait()
    {
        QFETCH(qint64, refillAt);
        QFETCH(qint64, closesAfter);
        QFETCH(QStringList, notices);

        UpDataParam notice;
        notice.resetWait = true;
        // Set directly, so the flags are up before the job's first look and no 500 ms step is
        // added.
        if (refillAt == 0)
            lightPageRefreshed = sensorPageRefreshed = keyPageRefreshed = true;
        PageRefill refill(refillAt < 0 ? std::numeric_limits<qint64>::max() : Clock::nowMs() + refillAt);
        QCOMPARE(runJob(notice), closesAfter);
        QCOMPARE(hub->only({ "SigMouseOffLineo" }), notices);
        QCOMPARE(hub->log.first(), QStringLiteral("SigSetver(4)"));
        // The reset wait leaves the page flags as they are.
        QCOMPARE(lightPageRefreshed && sensorPageRefreshed && keyPageRefreshed, refillAt >= 0);
    }

    // The online check stops during a reset, so the wait asks again for a read that
    // was lost: the pages refill from it and no notice says the mouse is off line.
    void resetWaitAsksALostReadAgain()
    {
        // The default callback drops the events, so an answered read cannot set the page flags by
        // itself; the timer below does that.
        bindOpenedReceiver();
        // Set before the request, so the read that is lost is this one.
        SimulationControl::failNextRead();
        SettingsImage::requestFullRead();
        WAIT_VERIFY(SimulationControl::libraryIdle());
        const auto reads = [] { return SimulationControl::callCount("UsbServer_ReadAllFlashData"); };
        // A lost read still counts as a call, so the count goes from 1 to 2 when the wait asks
        // again.
        QCOMPARE(reads(), 1);
        QTimer refill;
        connect(&refill, &QTimer::timeout, [&] {
            // The flags depend on the second read, so a wait that never asked again would run into
            // its limit and report the mouse as off line.
            if (reads() == 2)
                lightPageRefreshed = sensorPageRefreshed = keyPageRefreshed = true;
        });
        refill.start(0);

        UpDataParam notice;
        notice.resetWait = true;
        const qint64 took = runJob(notice);
        QCOMPARE(reads(), 2);
        QCOMPARE(hub->only({ "SigMouseOffLineo" }), QStringList());
        // Asked again once the answer limit has passed, then the settle time.
        QCOMPARE(took, SettingsImage::ReadAnswerLimitMs + 500 + 500 + 2000);
    }

    // The pages show the cache, so the mouse is read once it answers: the online check
    // asks for it.
    void plainWaitWithoutDataFillsFromTheCache()
    {
        bindOpenedReceiver();
        // Seed 21 differs from the held image's seed 3, so the signals show which of the two
        // reached the pages.
        const FlashDataMap cached = stagedImage(21);
        WriteDeviceInfoFile(deviceCacheName, cached);
        const QByteArray imageBefore = bytesOf(flashDataMap);

        UpDataParam notice;
        // With no device data announced there is nothing to wait for, so no manual time passes.
        QCOMPARE(runJob(notice), qint64(0));
        QCOMPARE(hub->log,
            (QStringList { "SigSetver(4)", "SigUpDataLightUIA(image)", "SigUpDataSensorUIB(image)",
                "SigUpDataButtonUIC(image)", "SigFormB()", "SigMouseOffLineo(0)" }));
        QCOMPARE(hub->images, (QList<QByteArray> { bytesOf(cached), bytesOf(cached), bytesOf(cached) }));
        QCOMPARE(bytesOf(flashDataMap), imageBefore); // the cache only fills the pages

        // No read has been made yet, but one is owed. The next call makes it, and the count of 1
        // shows that the wait had made none itself.
        QVERIFY(SettingsImage::awaitsAnswers());
        SettingsImage::askAgainForLostReads();
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 1);
    }

    void plainWaitWithoutDataOrCache()
    {
        // init() removed the cache file, so there is nothing to show and only the off-line notice
        // is left.
        UpDataParam notice;
        runJob(notice);
        QCOMPARE(hub->log, (QStringList { "SigSetver(4)", "SigMouseOffLineo(0)" }));
    }

    void plainWaitWithData_data()
    {
        QTest::addColumn<bool>("refilled");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("cacheBefore");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<bool>("cacheWritten");
        QTest::newRow("refilled, first attach") << true << true << false << QStringList() << true;
        // An existing cache is not replaced by the wait, and nor is one started for a mouse that
        // is off line, as the next row shows.
        QTest::newRow("refilled, cache exists") << true << true << true << QStringList() << false;
        QTest::newRow("refilled, offline") << true << false << false << QStringList() << false;
        // Data without a page refill gives the argument 1 where missing data gives 0, and the
        // cache is still written.
        QTest::newRow("never refilled")
            << false << true << false << QStringList { "SigMouseOffLineo(1)" } << true;
    }

    void plainWaitWithData()
    {
        QFETCH(bool, refilled);
        QFETCH(bool, online);
        QFETCH(bool, cacheBefore);
        QFETCH(QStringList, notices);
        QFETCH(bool, cacheWritten);

        deviceDataReady = true;
        lastOnline = online;
        // The two names differ on purpose: an older cache is looked for under deviceCacheName, and
        // the new one is written under deviceCacheNameRead.
        deviceCacheNameRead = QStringLiteral("Device_CID17_MID02.bin");
        QFile::remove(DeviceInfoFile::CachePath(deviceCacheNameRead));
        const FlashDataMap older = stagedImage(40);
        if (cacheBefore)
            WriteDeviceInfoFile(deviceCacheName, older);
        lightPageRefreshed = sensorPageRefreshed = keyPageRefreshed = refilled;

        UpDataParam notice;
        // The flags are already set in the refilled rows, so the wait ends at 0; it has no 2000 ms
        // of settling as the reset wait does. Without them it runs to the 6000 ms limit.
        QCOMPARE(runJob(notice), refilled ? qint64(0) : qint64(6000));
        QCOMPARE(hub->only({ "SigMouseOffLineo" }), notices);
        // A successful wait consumes the flags for the next one.
        QVERIFY(!lightPageRefreshed && !sensorPageRefreshed && !keyPageRefreshed);
        FlashDataMap written;
        QCOMPARE(ReadDeviceInfoFile(deviceCacheNameRead, &written), cacheWritten);
        if (cacheWritten)
            QCOMPARE(bytesOf(written), bytesOf(flashDataMap));
    }

    void jobEndsWhenTheWindowLetsTheDeviceGo_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("reset wait") << true;
        QTest::newRow("wait after an opening") << false;
    }

    // The window goes back to the list while the job waits for the pages: the job is
    // for a device no longer held. It ends there, with no notice over the list and no
    // cache written for it.
    void jobEndsWhenTheWindowLetsTheDeviceGo()
    {
        QFETCH(bool, reset);
        // With these two set and no cache on disk, a plain wait left to finish would write one, so
        // its absence below shows that the job stopped early.
        deviceDataReady = true;
        lastOnline = true;
        QFile::remove(DeviceInfoFile::CachePath(deviceCacheNameRead));
        // One millisecond ahead, so the signal cannot come before the job has begun to wait: the
        // clock passes this time in the job's first step.
        const qint64 leaveAt = Clock::nowMs() + 1;
        QTimer leave;
        connect(&leave, &QTimer::timeout, [&] {
            if (Clock::nowMs() < leaveAt)
                return;
            // Stopped before the signal goes out, so the window leaves only once even if a slot
            // runs the event loop.
            leave.stop();
            emit PostMsg::Instance()->SigMainPageChange();
        });
        leave.start(0);

        UpDataParam notice;
        notice.resetWait = reset;
        // The job notices at the end of its first 500 ms step and goes no further.
        QCOMPARE(runJob(notice), qint64(500));
        QCOMPARE(hub->only({ "SigMouseOffLineo" }), QStringList());
        FlashDataMap cached;
        QVERIFY(!ReadDeviceInfoFile(deviceCacheNameRead, &cached));
        QVERIFY(!notice.isVisible());
    }

    // The mouse's own profile button is pressed while the import waits, and the new
    // profile's image has come before the file is read: the file was chosen for the
    // profile shown before and lands on neither.
    void importChosenBeforeTheMouseSwitchedProfile()
    {
        bindAndReadOpenedReceiver();
        if (QTest::currentTestFailed())
            return;
        FlashDataMap before[2];
        for (int profile = 0; profile < 2; ++profile)
            QVERIFY(SimulationControl::storedProfileImage(Receiver, profile, &before[profile]));
        // Based on profile 0 with two fields changed, so the import would show on whichever
        // profile it landed.
        FlashDataMap imported = before[0];
        imported.debounceMs = uint8_t(before[0].debounceMs + 3);
        imported.dpiStage[2].red = 0x5A;

        UpDataParam notice;
        // The wait starts while profile 0 is still current; the switch comes after it and before
        // the job runs.
        notice.StartTimer();
        notice.importPath
            = writeFile("good.bin", exportFile(textField("Reriv"), textField("3395"), bytesOf(imported)));
        notice.importRequested = true;
        QVERIFY(UsbServer_SetCurrentConfig(1)); // the button, as the mouse reports it
        // Profile 1's image must have arrived first, or the job would be refused for an unsettled
        // image and not for the changed profile.
        settleOnTheMousesImage();
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(before[1]));

        // The mouse answers all along: the user is told why nothing was imported.
        QString shown;
        ModalButler butler;
        butler.setAnswer("InportFail", [&shown](QWidget *modal) {
            shown = modal->findChild<QLabel *>("label")->text();
            QTest::mouseClick(modal->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
        });
        runStartedJob(notice);
        QCOMPARE(shown, SwitchedText);
        QCOMPARE(hub->only({ "SigMouseOffLineo" }), QStringList());
        // Both profiles are compared, since writing the file to the old one would be as wrong as
        // writing it to the new one.
        for (int profile = 0; profile < 2; ++profile) {
            FlashDataMap after;
            QVERIFY(SimulationControl::storedProfileImage(Receiver, profile, &after));
            const QString difference = firstDifference(after, before[profile]);
            QVERIFY2(difference.isEmpty(),
                qPrintable(QStringLiteral("profile %1: %2").arg(profile).arg(difference)));
        }
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(before[1]));
    }

    // Imports mixed with what the mouse and the receiver do while the wait stands: the
    // mouse's profile button, another mouse of the model paired by a pairing left
    // running, or nothing. Each file lands on the mouse and profile shown when it was
    // chosen, or nowhere, and nothing else changes on either mouse.
    void importsMixedWithSwitches()
    {
        SimulationControl::addMouse("other", 1);
        bindAndReadOpenedReceiver();
        if (QTest::currentTestFailed())
            return;
        const QByteArray mice[2] = { "mouse1", "other" };
        int mouse = 0;
        int active[2] = { 0, 0 }; // each mouse's profile
        // A fixed seed gives the same actions in each run, so a failure named by round and action
        // can be repeated.
        QRandomGenerator random(2718);
        for (int round = 0; round < 24; ++round) {
            // How long the rounds take is not held against a limit: on a busy machine it grows
            // with the load, not with the program. Each wait has its own limit; a hang meets
            // the suite's.
            FlashDataMap held[2][4];
            // All eight images are read afresh each round, so a round is judged against what the
            // earlier ones left behind.
            for (int m = 0; m < 2; ++m)
                for (int p = 0; p < 4; ++p)
                    QVERIFY(SimulationControl::storedProfileImage(mice[m], p, &held[m][p]));
            // A reference to the entry of the mouse in use before any switch. Action 1 writes the
            // new profile through it; action 2 changes the mouse and leaves this entry as it was.
            int &profile = active[mouse];
            FlashDataMap imported = held[mouse][profile];
            // Stays between 0 and 15, so round 17 gives 1. The green value below runs from 1 to 24
            // and differs in every round.
            imported.debounceMs = uint8_t(round % 16);
            imported.dpiStage[1].green = uint8_t(round + 1);

            UpDataParam notice;
            notice.StartTimer();
            notice.importPath = writeFile(
                "mixed.bin", exportFile(textField("Reriv"), textField("3395"), bytesOf(imported)));
            notice.importRequested = true;
            const int action = random.bounded(3);
            if (action == 1) {
                // Adds 1 to 3 and wraps at 4, so the new profile is never the old one: from 3, a
                // draw of 1 gives (3 + 1 + 1) % 4 = 1.
                profile = (profile + 1 + random.bounded(3)) % 4;
                QVERIFY(UsbServer_SetCurrentConfig(uint8_t(profile)));
            } else if (action == 2) {
                mouse = 1 - mouse;
                // The new mouse is in place before the event is injected, so whatever the event
                // sets off already finds it there.
                QVERIFY(SimulationControl::setPairedMouse(Receiver, QString::fromLatin1(mice[mouse])));
                SimulationControl::injectEvent(SimulationControl::eventHeader(6), QByteArray(1, 3));
            }
            // Needed for action 0 as well: the previous round may have written an import, and the
            // job should start from a settled image.
            settleOnTheMousesImage();
            QString shown;
            ModalButler butler;
            butler.setAnswer("InportFail", [&shown](QWidget *modal) {
                shown = modal->findChild<QLabel *>("label")->text();
                QTest::mouseClick(modal->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
            });
            // Drops what the switch and the settling sent, so the checks below concern the job
            // alone.
            hub->clear();
            runStartedJob(notice);
            if (QTest::currentTestFailed())
                return;
            // Refused when the mouse or its profile changed, and told so; never as offline.
            QCOMPARE(shown, action == 0 ? QString() : SwitchedText);
            QCOMPARE(hub->only({ "SigMouseOffLineo" }), QStringList());
            // The one place where the expected images change: an import with no switch must land
            // on the profile in use, and all the others must stay as read.
            if (action == 0)
                held[mouse][active[mouse]] = imported;
            // The mouse not in use is compared too, so an import that reached it after a
            // re-pairing would be found.
            for (int m = 0; m < 2; ++m) {
                for (int p = 0; p < 4; ++p) {
                    FlashDataMap after;
                    QVERIFY(SimulationControl::storedProfileImage(mice[m], p, &after));
                    const QString difference = firstDifference(after, held[m][p]);
                    QVERIFY2(difference.isEmpty(),
                        qPrintable(QStringLiteral("round %1, action %2, %3 profile %4: %5")
                                       .arg(round)
                                       .arg(action)
                                       .arg(QString::fromLatin1(mice[m]))
                                       .arg(p)
                                       .arg(difference)));
                }
            }
        }
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it, below.
QTEST_MAIN(TestUpDataParam)
#include "tst_updataparam.moc"
