// The key page's settings on the simulated mouse, checked byte for byte: the settings
// export and import, the profile list, and the factory key table shown while the mouse
// has no data.
#include "DeviceRead.h"
#include "FullDisk.h"
#include "KeyPageActionsFixture.h"
#include "WaitUntil.h"
#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/OpenedDevice.h"

#include <QDir>
#include <QRandomGenerator>
#include <optional>
#include <utility>

namespace
{
// The mouse's reports of a profile and of a settings change never arrive; everything
// else does.
void profileReportsLost(const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength)
{
    const uint8_t type = headerLength > 1 ? header[1] : 0;
    if (type == DeviceEvent::Profile || type == DeviceEvent::StatusChanged)
        return;
    DeviceDataCallback(header, headerLength, payload, payloadLength);
}
} // namespace

class TestKeySettingsTransfer : public KeyPageActionsFixture
{
    Q_OBJECT

    // The image held is the bound mouse's own for its profile, asking again for a lost
    // read as the online poll does.
    static bool imageSettled()
    {
        SettingsImage::askAgainForLostReads();
        return SimulationControl::libraryIdle() && SettingsImage::holdsReadOfOpenedDevice()
            && !SettingsImage::holdsOtherProfile() && !SettingsImage::awaitsAnswers();
    }

    bool boundWithEvents = false;

    // The mouse opened, bound with the device callback, and its image read. The test's
    // cleanup binds the library again without the callback, as the other tests have it.
    bool bindAndRead()
    {
        boundWithEvents = true;
        DeviceAllInfo opened;
        opened.path = QString::fromLatin1(receiverPath);
        OpenedDevice::select(opened);
        if (!SettingsImage::bind(receiverPath, opened, DeviceDataCallback))
            return false;
        SettingsImage::requestFullRead();
        return runEventsUntilQuiet(imageSettled);
    }

    // Profiles 0 to count - 1 hold debounce 1 to count, each otherwise as stored (fitted
    // to the ranges an import takes, when `fit`); the mouse is left on profile 0.
    bool storeProfilesByDebounce(int count, bool fit)
    {
        for (int profile = count - 1; profile >= 0; --profile) {
            if (!UsbServer_SetCurrentConfig(uint8_t(profile)))
                return false;
            FlashDataMap image = stored();
            if (fit)
                fitToRanges(image);
            image.debounceMs = uint8_t(profile + 1);
            if (!SimulationControl::setStoredImage(MouseId.toLatin1(), image))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUp(); }
    void cleanup()
    {
        if (std::exchange(boundWithEvents, false)) {
            SettingsImage::release();
            QVERIFY(UsbServerC_Start(receiverPath.constData(), receiverPath.constData(), nullptr));
        }
        tearDown();
    }

    // The export writes the image of the last read, also while the mouse is away; the
    // file brought back through the import lands in the mouse byte for byte.
    void exportImportRoundTrip()
    {
        FlashDataMap exported = storablePatternImage();
        exported.dpiStageCount = 4;
        exported.debounceMs = 4;
        for (int k = 0; k < FlashDataMap::KeyCount; ++k) {
            exported.keyFunction[k].kind = uint8_t(k % 12);
            exported.keyEvents[k].count = uint8_t(k % 7);
        }
        fitToRanges(exported);
        QVERIFY(ImageRanges::fits(exported));
        flashDataMap = exported;
        SimulationControl::setOnline(MouseId.toLatin1(), false);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.bin"));
        answerNextFileDialog(path);
        page->findChild<QAbstractButton *>("OutputData")->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.size(), 10484);
        QCOMPARE(bytes.left(36),
            QByteArray("\0\0\0\x0CReriv\0\0\0\0\0\0\0\0\0\0\x0C"
                       "3395\0\0\0\0\0\0\0\0\0\0\x28\xD0",
                36));
        QCOMPARE(bytes.mid(36), QByteArray(reinterpret_cast<const char *>(exported.bytes()), 10448));

        // Another image in the mouse; the import puts the file's back.
        SimulationControl::setOnline(MouseId.toLatin1(), true);
        flashDataMap = FlashDataMap {};
        flashDataMap.debounceMs = 2;
        QVERIFY(ProtocolDataUpdate(&flashDataMap));
        ModalButler butler;
        butler.setAnswer(QStringLiteral("UpDataParam"), [](QWidget *) {}); // it closes itself
        answerNextFileDialog(path);
        page->findChild<QAbstractButton *>("ImportData")->click();
        QCOMPARE(butler.seen, QStringList({ "UpDataParam" }));
        QVERIFY(!settingsBusy);
        FlashDataMap now;
        QVERIFY(SimulationControl::lastImageSent(&now));
        QVERIFY(std::memcmp(now.bytes(), exported.bytes(), sizeof exported) == 0);
        QVERIFY(std::memcmp(flashDataMap.bytes(), exported.bytes(), sizeof exported) == 0);
    }

    // The import lists "*.bin" files only: an export named without an ending gets ".bin";
    // a name with an ending of its own keeps it.
    void exportFileEnding_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        QTest::newRow("no ending") << "settings"
                                   << "settings.bin";
        QTest::newRow(".bin") << "settings.bin"
                              << "settings.bin";
        QTest::newRow("another ending") << "settings.dat"
                                        << "settings.dat";
        QTest::newRow("dotted folder") << "my.folder/settings"
                                       << "my.folder/settings.bin";
    }
    void exportFileEnding()
    {
        QFETCH(QString, given);
        QFETCH(QString, written);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("my.folder")));
        answerNextFileDialog(dir.filePath(given));
        page->findChild<QAbstractButton *>("OutputData")->click();
        QCOMPARE(QFileInfo(dir.filePath(written)).size(), 10484);
        if (given != written)
            QVERIFY(!QFile::exists(dir.filePath(given)));
    }

    // The file dialog asked about the name as given: a file already there under the name
    // with the ending added is replaced only when the user says so.
    void exportEndingOverAnExistingFile_data()
    {
        QTest::addColumn<QString>("answer"); // the button of the question
        QTest::addColumn<bool>("replaced");
        QTest::newRow("replace") << "OK" << true;
        QTest::newRow("keep") << "Cancel" << false;
        QTest::newRow("closed") << "CloseButton" << false;
    }
    void exportEndingOverAnExistingFile()
    {
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString kept = dir.filePath(QStringLiteral("settings.bin"));
        {
            QFile old(kept);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the user's earlier file");
        }
        ModalButler butler;
        QString asked;
        butler.setAnswer(QStringLiteral("ContainReset"), [&](QWidget *question) {
            asked = question->findChild<QLabel *>(QStringLiteral("label"))->text();
            question->findChild<QAbstractButton *>(answer)->click();
        });
        answerNextFileDialog(dir.filePath(QStringLiteral("settings")));
        page->findChild<QAbstractButton *>("OutputData")->click();
        QCOMPARE(butler.seen, QStringList({ "ContainReset" }));
        QCOMPARE(asked, languageText(LanguageTables::key, QStringLiteral("DialogExportReplace")));
        QVERIFY(!asked.isEmpty());
        QFile file(kept);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (replaced)
            QCOMPARE(bytes.mid(36), bytesOf(flashDataMap));
        else
            QCOMPARE(bytes, QByteArray("the user's earlier file"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("settings"))));
    }

    // An import while the mouse is away, or a cancelled file dialog, starts nothing.
    void importNotStarted()
    {
        ModalButler butler;
        QSignalSpy offline(PostMsg::Instance(), SIGNAL(SigMouseOffLineo(int)));
        SimulationControl::setOnline(MouseId.toLatin1(), false);
        page->findChild<QAbstractButton *>("ImportData")->click();
        QCOMPARE(offline.count(), 1);
        SimulationControl::setOnline(MouseId.toLatin1(), true);
        answerNextFileDialog(QString());
        page->findChild<QAbstractButton *>("ImportData")->click();
        QCOMPARE(butler.seen, QStringList());
        QVERIFY(!settingsBusy);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
    }

    // The mouse's profile button switches profile while the export's file dialog is
    // open, and the new profile's image is read: the file holds the settings of the
    // profile shown when the export began.
    void exportAcrossAProfileSwitch()
    {
        QVERIFY(storeProfilesByDebounce(2, false));
        QVERIFY(bindAndRead());
        const FlashDataMap shown = SettingsImage::snapshot();
        QCOMPARE(int(shown.debounceMs), 1);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.bin"));
        answerNextFileDialog(path, [] {
            QVERIFY(UsbServer_SetCurrentConfig(1)); // the button, as the mouse reports it
            QVERIFY2(runEventsUntilQuiet(imageSettled), "the new profile's image never came");
            QCOMPARE(int(SettingsImage::snapshot().debounceMs), 2);
        });
        page->findChild<QAbstractButton *>("OutputData")->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().mid(36), bytesOf(shown));
    }

    // What happens while the import's file dialog is open: the mouse's profile button
    // switches profile and the new profile's image is read, or the window goes back to
    // the list. The file was chosen for the mouse and profile shown when the import
    // began: it lands on no profile, and the user hears why (over the list, nothing is
    // shown). With nothing meanwhile the file lands on that profile.
    void importAcrossTheFileDialog_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("the mouse's profile button") << "profile";
        QTest::newRow("back to the list") << "list";
    }
    void importAcrossTheFileDialog()
    {
        QFETCH(QString, meanwhile);
        QVERIFY(storeProfilesByDebounce(4, true));
        QVERIFY(bindAndRead());
        QCOMPARE(int(SettingsImage::snapshot().debounceMs), 1);
        FlashDataMap before[4];
        for (int profile = 0; profile < 4; ++profile)
            QVERIFY(SimulationControl::storedProfileImage(MouseId.toLatin1(), profile, &before[profile]));
        FlashDataMap imported = before[0];
        imported.debounceMs = 9;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.bin"));
        QVERIFY(SettingsFile::write(path, imported, QStringLiteral("3395")));

        ModalButler butler;
        butler.setAnswer(QStringLiteral("UpDataParam"), [](QWidget *) {}); // it closes itself
        QString shown;
        butler.setAnswer(QStringLiteral("InportFail"), [&shown](QWidget *notice) {
            shown = notice->findChild<QLabel *>(QStringLiteral("label"))->text();
            QTest::mouseClick(notice->findChild<QAbstractButton *>(QStringLiteral("NewHong")), Qt::LeftButton);
        });
        QSignalSpy offline(PostMsg::Instance(), SIGNAL(SigMouseOffLineo(int)));
        answerNextFileDialog(path, [&meanwhile] {
            if (meanwhile == QLatin1String("profile")) {
                QVERIFY(UsbServer_SetCurrentConfig(1)); // the button, as the mouse reports it
                QVERIFY2(runEventsUntilQuiet(imageSettled), "the new profile's image never came");
                QCOMPARE(int(SettingsImage::snapshot().debounceMs), 2);
            } else if (meanwhile == QLatin1String("list")) {
                SettingsImage::release();
                emit PostMsg::Instance()->SigMainPageChange();
            }
        });
        page->findChild<QAbstractButton *>("ImportData")->click();
        const bool left = meanwhile == QLatin1String("list");
        QVERIFY(!settingsBusy);
        QCOMPARE(offline.count(), 0);
        if (meanwhile == QLatin1String("nothing")) {
            QCOMPARE(butler.seen, QStringList { "UpDataParam" });
            before[0] = imported;
        } else {
            QCOMPARE(butler.seen, left ? QStringList() : QStringList({ "UpDataParam", "InportFail" }));
            QCOMPARE(shown, left ? QString() : languageText(LanguageTables::key, "DialogImportSwitched", 0));
        }
        for (int profile = 0; profile < 4; ++profile) {
            FlashDataMap now;
            QVERIFY(SimulationControl::storedProfileImage(MouseId.toLatin1(), profile, &now));
            const QString difference = firstDifference(now, before[profile]);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("profile %1: %2").arg(profile).arg(difference)));
        }
    }

    // Exports and imports on a seed, the mouse's profile button pressed or not while
    // their file dialog is open: an export holds the settings of the profile shown when
    // it began; an import lands on that profile, or, after a switch, on none.
    void transfersAmongProfileSwitches()
    {
        QVERIFY(storeProfilesByDebounce(4, true));
        QVERIFY(bindAndRead());
        int current = 0;
        QTemporaryDir dir;
        const QString exported = dir.filePath(QStringLiteral("exported.bin"));
        const QString toImport = dir.filePath(QStringLiteral("import.bin"));
        QRandomGenerator random(3108);
        for (int round = 0; round < 10; ++round) {
            // How long the rounds take is not held against a limit: on a busy machine it grows
            // with the load, not with the program. Each wait has its own limit; a hang meets
            // the suite's.
            const QString where = QStringLiteral("round %1").arg(round);
            FlashDataMap before[4];
            for (int profile = 0; profile < 4; ++profile)
                QVERIFY(SimulationControl::storedProfileImage(MouseId.toLatin1(), profile, &before[profile]));
            const FlashDataMap shown = SettingsImage::snapshot();
            QCOMPARE(int(shown.debounceMs), int(before[current].debounceMs));
            const bool import = random.bounded(3) == 0;
            const int next = random.bounded(2) ? current : (current + 1 + random.bounded(3)) % 4;
            auto meanwhile = [next, current] {
                if (next != current) {
                    QVERIFY(UsbServer_SetCurrentConfig(uint8_t(next))); // the button, as the mouse reports it
                    QVERIFY2(runEventsUntilQuiet(imageSettled), "the new profile's image never came");
                }
            };
            ModalButler butler;
            butler.setAnswer(QStringLiteral("UpDataParam"), [](QWidget *) {}); // it closes itself
            butler.setAnswer(QStringLiteral("InportFail"), [](QWidget *notice) {
                QTest::mouseClick(notice->findChild<QAbstractButton *>(QStringLiteral("NewHong")), Qt::LeftButton);
            });
            if (import) {
                FlashDataMap file = before[current];
                file.debounceMs = uint8_t(8 + round % 8);
                QVERIFY(SettingsFile::write(toImport, file, QStringLiteral("3395")));
                answerNextFileDialog(toImport, meanwhile);
                page->findChild<QAbstractButton *>("ImportData")->click();
                QCOMPARE(butler.seen, next == current ? QStringList { "UpDataParam" }
                                                      : QStringList({ "UpDataParam", "InportFail" }));
                if (next == current)
                    before[current] = file;
            } else {
                QFile::remove(exported);
                answerNextFileDialog(exported, meanwhile);
                page->findChild<QAbstractButton *>("OutputData")->click();
                QFile file(exported);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY2(file.readAll().mid(36) == bytesOf(shown), qPrintable(where + ": another profile exported"));
            }
            current = next;
            for (int profile = 0; profile < 4; ++profile) {
                FlashDataMap now;
                QVERIFY(SimulationControl::storedProfileImage(MouseId.toLatin1(), profile, &now));
                const QString difference = firstDifference(now, before[profile]);
                QVERIFY2(difference.isEmpty(),
                    qPrintable(where + QStringLiteral(", profile %1: %2").arg(profile).arg(difference)));
            }
        }
    }

    // A sensor id that leaves no room for its closing zero could never be imported, and a
    // file that cannot be written (its folder removed while the dialog showed it, the disk
    // full) says so; an earlier file stays whole, and the folder is not made again.
    void exportRefused_data()
    {
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("notice");
        QTest::newRow("12-byte sensor id") << "ABCDEFGHIJKL" << "" << "DialogExportSensorId";
        QTest::newRow("11-byte sensor id, no folder") << "ABCDEFGHIJK" << "no folder" << "DialogExportFailed";
        QTest::newRow("full disk") << "3395" << "full disk" << "DialogExportFailed";
    }
    void exportRefused()
    {
        QFETCH(QString, sensor);
        QFETCH(QString, fault);
        QFETCH(QString, notice);
        useDeviceTable(sensor);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("settings.bin"));
        // An earlier export, larger than the room a full disk leaves.
        const QByteArray old(10484, 'o');
        const QString gone = dir.filePath(QStringLiteral("gone"));
        if (fault == "no folder") {
            path = gone + QStringLiteral("/settings.bin");
            QVERIFY(QDir().mkpath(gone));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), qint64(old.size()));
        }
        ModalButler butler;
        QString shown;
        butler.setAnswer(QStringLiteral("SameMacro"), [&](QWidget *dialog) {
            for (QLabel *label : dialog->findChildren<QLabel *>())
                shown += label->text();
            dialog->close();
        });
        answerNextFileDialog(path, [&] {
            if (fault == "no folder")
                QDir(gone).removeRecursively();
        });
        {
            std::optional<FullDisk> full;
            if (fault == "full disk")
                full.emplace(4096);
            page->findChild<QAbstractButton *>("OutputData")->click();
        }
        QCOMPARE(butler.seen, QStringList({ "SameMacro" }));
        QVERIFY2(shown.contains(languageText(LanguageTables::key, notice)), qPrintable(shown));
        QVERIFY2(!QFileInfo::exists(gone), "the removed folder was made again");
        if (fault != "no folder") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll() == old, "the earlier export was changed");
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "settings.bin" });
        }
    }

    // A profile choice goes to the mouse; while it is away, or when it refuses the
    // switch, the list returns to the item it showed before the press.
    void profileChoice_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("notices");
        QTest::addColumn<int>("active"); // the mouse's profile afterwards
        QTest::newRow("online") << 2 << true << false << 2 << 0 << 2;
        QTest::newRow("online, first item") << 0 << true << false << 0 << 0 << 0;
        QTest::newRow("online, last item") << 3 << true << false << 3 << 0 << 3;
        QTest::newRow("offline") << 2 << false << false << 1 << 1 << 1;
        QTest::newRow("refused while filling") << 2 << false << true << 1 << 1 << 1;
    }
    void profileChoice()
    {
        QFETCH(int, item);
        QFETCH(bool, online);
        QFETCH(bool, loading);
        QFETCH(int, shown);
        QFETCH(int, notices);
        QFETCH(int, active);
        // Each profile of the mouse keeps its own debounce: the image stored for the
        // active profile tells which one the mouse was told to use.
        for (int profile = 3; profile >= 1; --profile) {
            QVERIFY(UsbServer_SetCurrentConfig(uint8_t(profile)));
            FlashDataMap image = stored();
            image.debounceMs = uint8_t(20 + profile);
            QVERIFY(SimulationControl::setStoredImage(MouseId.toLatin1(), image));
        }
        QCOMPARE(int(stored().debounceMs), 21);
        SimulationControl::resetCallCounts();
        // The device's report of its profiles arrives from the library's thread.
        QVERIFY2(emitFromDeviceThread([] { emit PostMsg::Instance()->SigUpDataConfigUI(4, 1, true); }),
            "the profile report was not taken");
        auto *list = page->findChild<QComboBox *>("ProjectChoose");
        QCOMPARE(list->currentIndex(), 1);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        SimulationControl::setOnline(MouseId.toLatin1(), online);
        keyPageLoading = loading;
        QSignalSpy offline(PostMsg::Instance(), SIGNAL(SigMouseOffLineo(int)));
        QSignalSpy config(PostMsg::Instance(), SIGNAL(SigAddConfig(QString)));
        // A press remembers the item shown and opens the list; taking item 2 there is a
        // current-index change followed by activated, as the list's own click does.
        QTest::mouseClick(list, Qt::LeftButton);
        list->hidePopup();
        list->setCurrentIndex(item);
        emit list->activated(item);
        keyPageLoading = false;
        QCOMPARE(list->currentIndex(), shown);
        QCOMPARE(offline.count(), notices);
        QCOMPARE(config.count(), 1 - notices);
        if (online) {
            QCOMPARE(SimulationControl::callCount("UsbServer_SetCurrentConfig"), 1);
            QCOMPARE(config.at(0).at(0).toString(), list->itemText(item));
        }
        SimulationControl::setOnline(MouseId.toLatin1(), true);
        QCOMPARE(int(stored().debounceMs), active ? 20 + active : 4);
    }

    // The mouse took the profile chosen in the list, but its report of it is lost: the
    // window still reads that profile, shows it, and a change lands on it alone.
    void profileChoiceWithItsReportLost()
    {
        QVERIFY(storeProfilesByDebounce(4, false));
        DeviceAllInfo opened;
        opened.path = QString::fromLatin1(receiverPath);
        OpenedDevice::select(opened);
        QVERIFY(SettingsImage::bind(receiverPath, opened, profileReportsLost));
        SettingsImage::requestFullRead();
        auto *debounce = page->findChild<QComboBox *>("Debunce");
        WAIT_COMPARE(int(SettingsImage::snapshot().debounceMs), 1);
        WAIT_COMPARE(debounce->currentIndex(), 1);
        QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigUpDataConfigUI(4, 0, true); }));

        auto *list = page->findChild<QComboBox *>("ProjectChoose");
        list->setCurrentIndex(2);
        emit list->activated(2);
        QCOMPARE(int(stored().debounceMs), 3);
        // What the online poll asks now and then.
        WAIT_VERIFY_WITH_TIMEOUT(
            (SettingsImage::askAgainForLostReads(), SettingsImage::snapshot().debounceMs == 3), 5000);
        WAIT_COMPARE(debounce->currentIndex(), 3);
        QCOMPARE(list->currentIndex(), 2);

        // A change on the page lands on profile 2 alone (9 ms: no warning for a short time).
        debounce->setCurrentIndex(9);
        WAIT_COMPARE(int(stored().debounceMs), 9);
        for (int profile : { 0, 1, 3 }) {
            FlashDataMap other;
            QVERIFY(SimulationControl::storedProfileImage(MouseId.toLatin1(), profile, &other));
            QCOMPARE(int(other.debounceMs), profile + 1);
        }
    }

    // A mouse opened and not read yet, with no cache: a language switch leaves the rows
    // on their defaults, never labelled from the image of the mouse shown before.
    void languageSwitchBeforeTheFirstRead()
    {
        QCOMPARE(row(0)->text(), page->findChild<QAbstractButton *>(QStringLiteral("DPI_2"))->text());
        DeviceAllInfo opened;
        opened.path = QString::fromLatin1(receiverPath);
        OpenedDevice::select(opened);
        QVERIFY(SettingsImage::bind(receiverPath, opened, nullptr));
        QVERIFY(!SettingsImage::holdsOpenedDevice());
        deviceCacheName = QStringLiteral("NoCacheOfThisMouse");
        lastOnline = true;
        emit PostMsg::Instance()->SigAllLanguage(0);
        QCOMPARE(row(0)->text(), page->findChild<QAbstractButton *>(QStringLiteral("LeftKey_3"))->text());
    }

    // With no data from the mouse, the page holds the factory key table: twelve entries
    // in each mirror, each row labelled with its factory function, not with what the
    // image shown before held; debounce 8 ms announced, sleep 60; nothing goes to the mouse.
    void factoryKeyTable()
    {
        bind(10, QStringLiteral("Jump"));
        row(0)->setChecked(true);
        page->findChild<QAbstractButton *>(QStringLiteral("RightKey_3"))->click();
        QCOMPARE(int(stored().keyFunction[0].p1), 2);
        SimulationControl::setOnline(MouseId.toLatin1(), false);
        SimulationControl::resetCallCounts();
        QSignalSpy debounce(PostMsg::Instance(), SIGNAL(SigDebunce(QString)));
        QSignalSpy light(PostMsg::Instance(), SIGNAL(SigLightToFrom(int)));
        QSignalSpy offline(PostMsg::Instance(), SIGNAL(SigMouseOffLineo(int)));
        QVERIFY2(emitFromDeviceThread([] { emit PostMsg::Instance()->SigFormReset(); }), "SigFormReset was not taken");

        const int kinds[12] = { 1, 1, 1, 1, 1, 2, 2, 2, 7, 7, 4, 0 };
        const int params[12] = { 1, 2, 4, 8, 16, 1, 2, 3, 0, 0, 10, 0 };
        QCOMPARE(page->mirroredKeys(), 12);
        for (int key = 0; key < 12; ++key) {
            QCOMPARE(page->keyKind(key), kinds[key]);
            QCOMPARE(page->keyParam1(key), params[key]);
            QCOMPARE(page->keyParam2(key), 0);
        }
        QCOMPARE(debounce.count(), 1);
        QCOMPARE(debounce.at(0).at(0).toString().left(1), QStringLiteral("8"));
        QCOMPARE(light.count(), 1);
        QCOMPARE(light.at(0).at(0).toInt(), 60);
        QVERIFY(!keyPageLoading);
        QCOMPARE(offline.count(), 0);
        const char *const captions[12] = { "LeftKey_3", "RightKey_3", "MidKey", "BackKey_2", "ForWardKey",
            "VolumeUp_8", "VolumeUp_9", "VolumeUp_10", "DPI_2", "DPI_2", "DPI_6", "DPI_5" };
        for (int key = 0; key < 12; ++key)
            QCOMPARE(
                row(key)->text(), page->findChild<QAbstractButton *>(QLatin1String(captions[key]))->text());
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        QCOMPARE(int(stored().keyFunction[10].kind), 6);
    }
};

QTEST_MAIN(TestKeySettingsTransfer)
#include "tst_keysettingstransfer.moc"
