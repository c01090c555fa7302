/*
 * Runs the device selection page against simulated hardware: each test plugs mice and receivers,
 * lets the page settle, then compares tiles, paging arrows, pictures and notices with what was
 * plugged. The page is read through lists that run parallel by tile index (buttons, offline marks,
 * link icons, device entries and their mirror). A hot plug replaces the tiles, so an index or tile
 * pointer taken before it no longer fits the new list. Modal dialogs are answered by the butler,
 * which records their names, and tests that expect one check that record and then clear it. The
 * later tests keep a press or a dialog open across a hot plug.
 */
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Registry.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/MacroIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/common/MyConmboBox.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/firmware/UpDateRepair.h"
#include "widgets/shell/DialogChange.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "BuildSpeed.h"
#include "CpuTime.h"
#include "ModalButler.h"
#include "SelectionPageFixture.h"
#include "WaitUntil.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

// The device list of the selection page: its tiles, their look and layout, the
// notice for identical devices, and rebuilding on hot plug.
class TestDeviceTiles : public SelectionPageFixture
{
    Q_OBJECT

private slots:
    // The empty state that the other tests return to when the last device goes: the prompt label
    // up, no arrows, and no page in the stack, not even an empty one.
    void startsWithPromptAndNoTiles()
    {
        QVERIFY(shown("label_2"));
        QCOMPARE(text("label_2"), QStringLiteral("Please connect your gaming device"));
        QVERIFY(!shown("Repair"));
        QVERIFY(!shown("LeftButton"));
        QVERIFY(!shown("RightButton"));
        QVERIFY(!shown("FindVer"));
        QCOMPARE(child<QStackedWidget>("stackedWidget")->count(), 0);
        QVERIFY(tileButtons.isEmpty());
    }

    // In walk the even positions are the arrows expected and the odd ones the clicks between them.
    // For seven tiles, "R>R>L<L<R" covers three pages: the middle one is expected with the right
    // arrow when reached from the first page, and with the left arrow when reached from the last.
    void tileLayout_data()
    {
        QTest::addColumn<int>("devices");
        QTest::addColumn<QList<int>>("buttonX");
        QTest::addColumn<QList<int>>("markX");
        QTest::addColumn<QList<int>>("badgeX");
        // Arrow states while paging right to the end and back: R right only, L left only.
        QTest::addColumn<QString>("walk");

        // A full page places its tiles 300 apart, with the mark 225 and the badge 7 to the right
        // of the button's x: 300 gives 525 and 307.
        const QList<int> full = { 0, 300, 600 }, fullMarks = { 225, 525, 825 }, fullBadges = { 7, 307, 607 };
        QTest::newRow("1") << 1 << QList<int> { 305 } << QList<int> { 530 } << QList<int> { 312 } << "-";
        // Two tiles are set towards the middle instead of keeping the full page's places. The
        // second mark is at 665, which is 220 from its button at 445 and not 225, so these values
        // can't be worked out from one offset.
        QTest::newRow("2") << 2 << QList<int> { 135, 445 } << QList<int> { 360, 665 }
                           << QList<int> { 142, 452 } << "-";
        QTest::newRow("3") << 3 << full << fullMarks << fullBadges << "-";
        // Each page is laid out by its own number of tiles: the fourth is alone on the second page
        // and takes the same x, 305, as a single device does.
        QTest::newRow("4") << 4 << full + QList<int> { 305 } << fullMarks + QList<int> { 530 }
                           << fullBadges + QList<int> { 312 } << "R>L<R";
        QTest::newRow("5") << 5 << full + QList<int> { 135, 445 } << fullMarks + QList<int> { 360, 665 }
                           << fullBadges + QList<int> { 142, 452 } << "R>L<R";
        QTest::newRow("6") << 6 << full + full << fullMarks + fullMarks << fullBadges + fullBadges << "R>L<R";
        QTest::newRow("7") << 7 << full + full + QList<int> { 305 }
                           << fullMarks + fullMarks + QList<int> { 530 }
                           << fullBadges + fullBadges + QList<int> { 312 } << "R>R>L<L<R";
    }

    void tileLayout()
    {
        QFETCH(int, devices);
        QFETCH(QList<int>, buttonX);
        QFETCH(QList<int>, markX);
        QFETCH(QList<int>, badgeX);
        QFETCH(QString, walk);

        // Seven devices of which no two are identical: receiver kinds by model.
        const QList<QPair<int, int>> kinds
            = { { 1, 1 }, { 2, 1 }, { 4, 1 }, { 8, 1 }, { 1, 2 }, { 2, 2 }, { 4, 2 } };
        // Each pair is a receiver class and a model. A repeated pair would bring up the notice for
        // identical devices, which empties the list, and there would be no tiles to measure.
        for (int d = 0; d < devices; ++d)
            plugReceiver(kinds[d].first, kinds[d].second);
        settle();

        auto *pages = child<QStackedWidget>("stackedWidget");
        QCOMPARE(tileButtons.size(), devices);
        QCOMPARE(tileRateBadges.size(), devices);
        // Rounds up to whole pages of three: 3 devices give 5 / 3 = 1 page, 4 give 6 / 3 = 2 and 7
        // give 9 / 3 = 3.
        QCOMPARE(pages->count(), (devices + 2) / 3);
        QCOMPARE(pages->currentIndex(), 0);
        QVERIFY(!shown("label_2"));
        QVERIFY(shown("label_3"));
        for (int k = 0; k < devices; ++k) {
            QCOMPARE(tileButtons[k]->objectName(), QStringLiteral("btn%1").arg(k));
            QCOMPARE(tileOfflineMarks[k]->objectName(), QStringLiteral("label%1").arg(k));
            QCOMPARE(tileLinkIcons[k]->objectName(), QStringLiteral("UsbWifi%1").arg(k));
            // Tiles fill the pages in list order, so k = 3 is the first tile of page 1. Positions
            // are relative to that page, which is why the x values start again there.
            QCOMPARE(pages->indexOf(tileButtons[k]->parentWidget()), k / 3);
            QCOMPARE(tileButtons[k]->pos(), QPoint(buttonX[k], 0));
            QCOMPARE(tileButtons[k]->size(), QSize(284, 360));
            QCOMPARE(tileOfflineMarks[k]->pos(), QPoint(markX[k], 20));
            // The link icon lies exactly where the offline mark does. That works because only one
            // of the two is shown at a time, as the rows of tileLook expect.
            QCOMPARE(tileLinkIcons[k]->pos(), QPoint(markX[k], 20));
            QCOMPARE(tileRateBadges[k]->pos(), QPoint(badgeX[k], 10));
        }

        QCOMPARE(arrows(page), walk.left(1));
        int expectedPage = 0;
        // Steps from click to click and reads the arrows expected after each. For "R>L<R", i = 1
        // clicks right and expects page 1 with "L", then i = 3 clicks left and expects page 0 with
        // "R". The walk "-" has no clicks, so the loop doesn't run.
        for (int i = 1; i + 1 < walk.size(); i += 2) {
            if (walk[i] == '>') {
                QTest::mouseClick(child<QWidget>("RightButton"), Qt::LeftButton);
                ++expectedPage;
            } else {
                QTest::mouseClick(child<QWidget>("LeftButton"), Qt::LeftButton);
                --expectedPage;
            }
            QCOMPARE(pages->currentIndex(), expectedPage);
            QCOMPARE(arrows(page), walk.mid(i + 1, 1));
        }
    }

    // Four tiles make two pages and five still do, so the second page would exist after the
    // rebuild as well. The return to page 0 therefore comes from the rebuild itself and not from
    // the shown page having gone.
    void rebuildLandsOnFirstPage()
    {
        for (int cls : { 1, 2, 4, 8 })
            plugReceiver(cls, 1);
        settle();
        QTest::mouseClick(child<QWidget>("RightButton"), Qt::LeftButton);
        QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 1);
        plugReceiver(1, 2);
        settle();
        QCOMPARE(tileButtons.size(), 5);
        QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        QCOMPARE(arrows(page), QStringLiteral("R"));
    }

    // The class is 0 for a cabled mouse, which has no receiver. An empty badge means that no badge
    // widget is made at all, not that one is made and hidden.
    void tileLook_data()
    {
        QTest::addColumn<bool>("wired");
        QTest::addColumn<int>("receiverClass");
        QTest::addColumn<int>("drive");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("linkPicture");
        QTest::addColumn<bool>("linkShown");
        QTest::addColumn<bool>("markShown");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<int>("mode"); // the mode byte the device reports; -1: its kind's own

        QTest::newRow("1 kHz receiver, online") << false << 1 << 1 << true << "OnLine0.png"
                                                << "OnLineWifi.png" << true << false << "1KHz.png" << -1;
        QTest::newRow("2 kHz receiver, offline") << false << 2 << 2 << false << "DisOnlin1.png"
                                                 << "OnLineWifi.png" << false << true << "2KHz.png" << -1;
        QTest::newRow("4 kHz receiver") << false << 4 << 3 << true << "OnLine0.png"
                                        << "OnLineWifi.png" << true << false << "4KHz.png" << -1;
        QTest::newRow("8 kHz receiver") << false << 8 << 1 << true << "OnLine0.png"
                                        << "OnLineWifi.png" << true << false << "8KHz.png" << -1;
        QTest::newRow("cable: no badge") << true << 0 << 1 << true << "OnLine0.png"
                                         << "OnLineUsb.png" << true << false << "" << -1;
        // A model the table lacks keeps the mode of a fresh record, 0.
        QTest::newRow("model not in the table, online")
            << false << 4 << 9 << true << "Unknow.png"
            << "OnLineWifi.png" << true << false << "1KHz.png" << -1;
        // For a model outside the table, being offline changes neither the picture nor the icons
        // on the tile. Only the device entry still records it, which tileLook checks for every
        // row.
        QTest::newRow("model not in the table, offline")
            << false << 4 << 9 << false << "Unknow.png"
            << "OnLineWifi.png" << true << false << "1KHz.png" << -1;
        // Mode 3 is a cabled mode, and still shows the 8 kHz badge; mode 6 shows none.
        QTest::newRow("cable, mode 3") << true << 0 << 1 << true << "OnLine0.png"
                                       << "OnLineUsb.png" << true << false << "8KHz.png" << 3;
        QTest::newRow("cable, mode 6") << true << 0 << 1 << true << "OnLine0.png"
                                       << "OnLineUsb.png" << true << false << "" << 6;
    }

    void tileLook()
    {
        QFETCH(bool, wired);
        QFETCH(int, receiverClass);
        QFETCH(int, drive);
        QFETCH(bool, online);
        QFETCH(QString, picture);
        QFETCH(QString, linkPicture);
        QFETCH(bool, linkShown);
        QFETCH(bool, markShown);
        QFETCH(QString, badge);
        QFETCH(int, mode);

        const QString mouse = "look";
        SimulationControl::addMouse(mouse, drive, online);
        // The last argument says whether the device is plugged in at once. With a mode of the
        // row's own it is held back until that mode is set, so the page already finds the mode
        // when it first sees the device.
        const QByteArray path = SimulationControl::addDevice(
            wired ? Kind::Wired : Kind::Receiver, mouse, receiverClass, drive, 210, mode < 0);
        if (mode >= 0) {
            QVERIFY(SimulationControl::setConnectionMode(path, mode));
            SimulationControl::plug(path);
        }
        settle();

        QCOMPARE(tileButtons.size(), 1);
        QCOMPARE(pictureOf(tileButtons[0]), picture);
        QCOMPARE(pictureOf(tileLinkIcons[0]), linkPicture);
        QCOMPARE(pictureOf(tileOfflineMarks[0]), QStringLiteral("DisOnline.png"));
        QCOMPARE(tileLinkIcons[0]->isVisible(), linkShown);
        QCOMPARE(tileOfflineMarks[0]->isVisible(), markShown);
        // The badge list has no placeholder for a device without a badge, so it can be shorter
        // than the other tile lists. A badge's index equals its tile's index only while every tile
        // before it has one.
        QCOMPARE(tileRateBadges.size(), badge.isEmpty() ? 0 : 1);
        if (!badge.isEmpty())
            QCOMPARE(pictureOf(tileRateBadges[0]), badge);
        QCOMPARE(selectionDeviceList[0].online, online);
        // The tip is two texts from the language tables, joined by a line break. It is set on the
        // offline mark even while the mark is hidden, so it is compared for online devices too.
        const QString tip = languageText(LanguageTables::infoTips, "DialogOffline") + "\n"
            + languageText(LanguageTables::home, "PairTips_z");
        QCOMPARE(tileOfflineMarks[0]->toolTip(), tip);
        // A lone tile's link icon carries the same tip.
        QCOMPARE(tileLinkIcons[0]->toolTip(), tip);
    }

    // A mouse that falls asleep doesn't change its tile by itself: the tile is read again when the
    // pointer enters it. The Leave event sent first shows that not just any event on the tile does
    // this.
    void pointerOnTileRefreshesIt()
    {
        plugReceiver(1, 1);
        plugReceiver(4, 3);
        settle();
        QCOMPARE(pictureOf(tileButtons[1]), QStringLiteral("OnLine0.png"));

        SimulationControl::setOnline("m2", false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tileButtons[1], &leave);
        QCOMPARE(pictureOf(tileButtons[1]), QStringLiteral("OnLine0.png"));
        QVERIFY(selectionDeviceList[1].online);

        QEvent enter(QEvent::Enter);
        // sendEvent returns only after the event has been handled, so the new picture can be
        // compared at once, without settling. Settling here could let some other update take the
        // credit.
        QApplication::sendEvent(tileButtons[1], &enter);
        QCOMPARE(pictureOf(tileButtons[1]), QStringLiteral("DisOnlin0.png"));
        QVERIFY(tileOfflineMarks[1]->isVisible());
        QVERIFY(!tileLinkIcons[1]->isVisible());
        QVERIFY(!selectionDeviceList[1].online);
        // The mirror holds the same devices by the same index, so a refresh has to change the
        // entry in both lists.
        QVERIFY(!selectionDeviceMirror[1].online);
        // The other tile is left as it was.
        QVERIFY(selectionDeviceList[0].online);
        QCOMPARE(pictureOf(tileButtons[0]), QStringLiteral("OnLine0.png"));
    }

    // The two functions answer a missing index differently: RefreshDeviceTile returns true both
    // for one past the end and for -1, while RefreshDeviceEntry returns false. In either case the
    // lists and the tile stay as they were.
    void refreshOfMissingTileDoesNothing()
    {
        plugReceiver(4, 1);
        settle();
        const DeviceAllInfo before = selectionDeviceList[0];
        QVERIFY(DialogChange::RefreshDeviceTile(1));
        QVERIFY(DialogChange::RefreshDeviceTile(-1));
        QVERIFY(!DialogChange::RefreshDeviceEntry(5));
        QCOMPARE(selectionDeviceList.size(), 1);
        QCOMPARE(selectionDeviceMirror.size(), 1);
        QCOMPARE(selectionDeviceList[0].path, before.path);
        QCOMPARE(tileButtons.size(), 1);
    }

    // Two different models are used so that both entries stay in the list. With one model the
    // cable would take the receiver's place and there would be no entry 1 to compare with. The
    // entry without an address can't be refreshed and gives false, while the receiver beside it
    // gives true.
    void receiverAddressAllZero()
    {
        plugWired(1); // a mouse on the cable that was never paired reports no address
        plugReceiver(4, 2);
        settle();
        QCOMPARE(selectionDeviceList.size(), 2);
        QVERIFY(!DialogChange::RefreshDeviceEntry(0));
        QVERIFY(DialogChange::RefreshDeviceEntry(1));
    }

    void cableAndReceiverGiveOneTile()
    {
        SimulationControl::addMouse("both", 1, true);
        SimulationControl::addDevice(Kind::Receiver, "both", 4, 1);
        const QByteArray cable = SimulationControl::addDevice(Kind::Wired, "both", 0, 1);
        plugReceiver(8, 2); // another model stays
        settle();

        // Three devices are plugged but two tiles are expected: the cabled entry stands for the
        // mouse and its receiver's entry is dropped, although the receiver was added first.
        QCOMPARE(tileButtons.size(), 2);
        QCOMPARE(selectionDeviceList.size(), 2);
        QCOMPARE(selectionDeviceList[0].path, QString::fromLatin1(cable));
        QVERIFY(selectionDeviceList[0].wired);
        QCOMPARE(pictureOf(tileLinkIcons[0]), QStringLiteral("OnLineUsb.png"));
        // Both lists lose the receiver entry and stay aligned.
        QCOMPARE(selectionDeviceMirror.size(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(selectionDeviceMirror[i].path, selectionDeviceList[i].path);
    }

    void identicalDevicesGiveNotice_data()
    {
        QTest::addColumn<bool>("wired");
        QTest::addColumn<int>("receiverClass");
        QTest::newRow("two cabled") << true << 0;
        QTest::newRow("two behind 4 kHz receivers") << false << 4;
        QTest::newRow("two behind 1 kHz receivers") << false << 1;
        // Rows past the number of models in the table are scanned too.
        QTest::newRow("two behind 8 kHz receivers") << false << 8;
    }

    // Devices count as identical when both the model and the way they connect match. Three of the
    // first four devices are of model 3, but behind receivers of classes 1, 2 and 4, so they bring
    // no notice. The two of model 1 plugged later share both.
    void identicalDevicesGiveNotice()
    {
        QFETCH(bool, wired);
        QFETCH(int, receiverClass);

        // Two pages of other models, the second one shown: only the left arrow is up.
        for (const QPair<int, int> &kind : QList<QPair<int, int>> { { 2, 2 }, { 1, 3 }, { 2, 3 }, { 4, 3 } })
            plugReceiver(kind.first, kind.second);
        settle();
        QTest::mouseClick(child<QWidget>("RightButton"), Qt::LeftButton);
        QCOMPARE(arrows(page), QStringLiteral("L"));
        for (int i = 0; i < 2; ++i)
            wired ? plugWired(1) : plugReceiver(receiverClass, 1);
        settle();

        QVERIFY(!butler->seen.isEmpty());
        QCOMPARE(butler->seen.last(), QStringLiteral("QuestiondialogB"));
        // Centred over the page.
        const QRect notice = butler->geometries.last();
        // The notice is a window with its position in screen coordinates, so the page's corner is
        // mapped to the screen before the two are compared. The halves are whole-number divisions:
        // an odd difference rounds down.
        const QPoint origin = page->mapToGlobal(QPoint(0, 0));
        QCOMPARE(notice.topLeft(),
            QPoint(origin.x() + (1020 - notice.width()) / 2, origin.y() + (700 - notice.height()) / 2));
        butler->clear();

        // The notice takes the whole list away, including the four devices that were not
        // identical. The page goes back to its empty state, and the left arrow that was up before
        // has to go too.
        QVERIFY(tileButtons.isEmpty());
        QCOMPARE(child<QStackedWidget>("stackedWidget")->count(), 0);
        QVERIFY(shown("label_2"));
        QVERIFY(!shown("label_3"));
        QCOMPARE(arrows(page), QStringLiteral("-"));
    }

    // A device table of sixteen models: the identical-device count reaches the last one.
    // A far larger DeviceTotal than the table has groups must not freeze the list.
    void identicalDevicesOfTheSixteenthModel_data()
    {
        QTest::addColumn<QByteArray>("total");
        QTest::newRow("sixteen") << QByteArray("16");
        // This is the largest value of a signed 32-bit integer. A loop that trusts it would run
        // about two billion times, so the rebuild stays fast only if it is bounded by the groups
        // really present.
        QTest::newRow("more than the groups") << QByteArray("2147483647");
    }

    void identicalDevicesOfTheSixteenthModel()
    {
        QFETCH(QByteArray, total);
        QTemporaryDir dir;
        QFile file(dir.filePath("Config.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray table;
        QFile shipped(ConfigIni::Instance()->filePath());
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        for (const QByteArray &line : shipped.readAll().split('\n')) {
            // Everything before the first model group is kept, with DeviceTotal replaced. The
            // shipped groups are left out, so the sixteen written below are the only ones and
            // their numbers don't collide with others.
            if (line.startsWith("[Drive"))
                break;
            table += (line.startsWith("DeviceTotal=") ? "DeviceTotal=" + total : line) + '\n';
        }
        // Our mouse model (id 4) is the sixteenth group.
        for (int n = 1; n <= 16; ++n)
            table += QStringLiteral("[Drive%1]\nMID=%2\n").arg(n).arg(n == 16 ? 4 : 20 + n).toLatin1();
        file.write(table);
        file.close();
        // The file is closed first, so all of it is on disk when the store opens it. The page is
        // then made again with the replaced table in place, because the old one was built with the
        // shipped table.
        ConfigIni store(file.fileName());
        ConfigIni::ReplaceInstance(&store);
        delete page;
        page = new DialogChange;
        page->show();
        settle();

        // Rebuilding a one-tile list takes milliseconds; seconds mean a loop up to DeviceTotal.
        // Counted in this (the GUI) thread's CPU time, where the rebuild runs: the wall clock
        // grows with a busy machine's load and would measure that.
        const qint64 rebuildStart = threadCpuNs();
        plugReceiver(4, 1);
        settle();
        // The clock counts nanoseconds, so dividing by 1000000 gives milliseconds. settle() is
        // inside the measured span because the rebuild runs from the event loop and not within
        // plugReceiver.
        const qint64 rebuildMs = (threadCpuNs() - rebuildStart) / 1000000;
        QVERIFY2(rebuildMs < 2000 * SlowBuildFactor,
            qPrintable(QStringLiteral("the device list froze on a hot-plug: %1 ms of CPU").arg(rebuildMs)));
        QCOMPARE(tileButtons.size(), 1);
        // driveIndex counts from 0 while the groups count from 1, so group 16 is index 15. Groups
        // 1 to 15 have the ids 21 to 35 and can't match the mouse.
        QCOMPARE(selectionDeviceList[0].driveIndex, 15);
        plugReceiver(4, 1);
        settle();
        QCOMPARE(butler->seen, QStringList { "QuestiondialogB" });
        butler->clear();
        QVERIFY(tileButtons.isEmpty());

        // The order matters: the page goes while the store it was built with is still alive, and
        // the instance is reset before the function returns and destroys that local store. A new
        // page is then made so that the page pointer is not left null.
        delete page;
        page = nullptr;
        settle();
        ConfigIni::ReplaceInstance(nullptr);
        page = new DialogChange;
    }

    void unknownModelsAreCounted()
    {
        // A model the table lacks is counted in a column of its own, past the listed models.
        plugReceiver(1, 9);
        // A listed model behind a receiver of the same class: it doesn't add up with the unknown
        // one, because the two are counted in different columns.
        plugReceiver(1, 1);
        settle();
        QCOMPARE(tileButtons.size(), 2);
        // Listed models have the indexes 0 to deviceTotal - 1, so deviceTotal itself is the extra
        // column. Any array indexed by driveIndex needs room for deviceTotal + 1 entries.
        QCOMPARE(selectionDeviceList[0].driveIndex, deviceTotal);

        // Neither the model nor the receiver class matches the first unknown device, and the
        // notice still comes. All unknown models share the one column, and their mode stays 0
        // whatever the receiver, so the two count as identical.
        plugReceiver(4, 12);
        settle();
        QCOMPARE(butler->seen, QStringList { "QuestiondialogB" });
        butler->clear();
        QVERIFY(tileButtons.isEmpty());
    }

    void unplugAndReplugRebuild()
    {
        const QByteArray receiver = plugReceiver(4, 1);
        settle();
        QCOMPARE(tileButtons.size(), 1);
        // A QPointer turns null when its object is destroyed. The tile leaves the list first and
        // is deleted some time later, so the test waits for each of the two separately.
        QPointer<mytoolButtonEnter> oldTile = tileButtons[0];

        SimulationControl::unplug(receiver);
        WAIT_VERIFY(tileButtons.isEmpty());
        WAIT_VERIFY(oldTile.isNull());
        QVERIFY(shown("label_2"));
        QVERIFY(!shown("label_3"));
        QVERIFY(selectionDeviceList.isEmpty());

        SimulationControl::plug(receiver);
        WAIT_COMPARE(tileButtons.size(), 1);
        QCOMPARE(selectionDeviceList[0].path, QString::fromLatin1(receiver));
        QVERIFY(tileButtons[0]->isVisible());
        QCOMPARE(pictureOf(tileButtons[0]), QStringLiteral("OnLine0.png"));
    }

    // Only one device is plugged, so btn0 is the only real tile. A click from a button named as
    // the fourth tile has no entry behind it: no signal may be sent and the selection page must
    // stay the active one.
    void staleTileClickIsIgnored()
    {
        plugReceiver(4, 1);
        settle();
        QSignalSpy usb(PostMsg::Instance(), &PostMsg::SigIsUsb);
        QSignalSpy select(PostMsg::Instance(), &PostMsg::SigSelectMouseInfo);
        QToolButton stale(page);
        stale.setObjectName("btn3");
        connect(&stale, SIGNAL(clicked()), page, SLOT(slotButtonClicked()));
        stale.show();
        QTest::mouseClick(&stale, Qt::LeftButton);
        QCOMPARE(usb.count(), 0);
        QCOMPARE(select.count(), 0);
        QCOMPARE(mainPageActive, 0);
    }

    // A press on a tile held while the list is built again, released on the thrown-away
    // tile: its index names another device in the new list, which must not open.
    void pressHeldAcrossARebuild_data()
    {
        QTest::addColumn<bool>("pressedGoes"); // else a cabled mouse comes, listed first
        QTest::newRow("pressed device pulled out") << true;
        QTest::newRow("a device listed before it plugged in") << false;
    }

    void pressHeldAcrossARebuild()
    {
        QFETCH(bool, pressedGoes);
        const QByteArray pressed = plugReceiver(1, 1);
        plugReceiver(4, 2);
        settle();
        QCOMPARE(tileButtons.size(), 2);
        QSignalSpy select(PostMsg::Instance(), &PostMsg::SigSelectMouseInfo);
        // Press and release go to the window and not to a tile, so Qt decides which widget gets
        // them: the release goes to the widget that took the press, even when a new tile now lies
        // under the pointer.
        QWindow *window = page->windowHandle();
        const QPoint centre = tileButtons[0]->mapTo(page->window(), tileButtons[0]->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, centre);
        if (pressedGoes)
            SimulationControl::unplug(pressed);
        else
            plugWired(3);
        // The hot-plug run; the old tiles are not deleted yet when the release comes.
        QCoreApplication::processEvents();
        // Makes sure the trap is set: index 0 now names another device. Without this the test
        // would also pass if the list had not been rebuilt at all.
        QVERIFY(selectionDeviceList.at(0).path != QString::fromLatin1(pressed));
        QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
        QCoreApplication::processEvents();
        QCOMPARE(select.count(), 0);
        QCOMPARE(mainPageActive, 0);
    }

    // Devices plugged and pulled out at random, with clicks on tiles, some of them held
    // across a rebuild: the list shows exactly the plugged devices (a receiver beside
    // the cabled mouse of its model aside), and a click opens the device its tile showed
    // or, released on a thrown-away tile, nothing.
    void clicksUnderPlugChurn()
    {
        struct Pooled {
            QByteArray path;
            bool wired;
            int drive;
        };
        // No two of the five are identical: model 1 appears twice, but behind classes 1 and 8. So
        // the notice never empties the list, whichever devices are plugged. All are added
        // unplugged, and the cabled one has to stay last because expectedList finds it with
        // pool.last().
        QList<Pooled> pool;
        const QList<QPair<int, int>> receivers = { { 1, 1 }, { 2, 2 }, { 4, 3 }, { 8, 1 } };
        for (const QPair<int, int> &r : receivers) {
            const QString mouse = QStringLiteral("m%1").arg(++mouseCount);
            SimulationControl::addMouse(mouse, r.second, true);
            pool.append({ SimulationControl::addDevice(Kind::Receiver, mouse, r.first, r.second, 210, false),
                false, r.second });
        }
        SimulationControl::addMouse("cabled", 2, true);
        pool.append({ SimulationControl::addDevice(Kind::Wired, "cabled", 0, 2, 210, false), true, 2 });
        QSet<QByteArray> plugged;
        // The seed is fixed, so every run makes the same choices and a failure at a given round
        // comes back at that round.
        QRandomGenerator random(1214);
        auto toggle = [&](int d) {
            const QByteArray &path = pool[d].path;
            // remove returns true only if the path was in the set, so one call both asks whether
            // the device is plugged and marks it as pulled.
            if (plugged.remove(path)) {
                SimulationControl::unplug(path);
            } else {
                plugged.insert(path);
                SimulationControl::plug(path);
            }
        };
        auto expectedList = [&] {
            QStringList paths;
            const bool cabled = plugged.contains(pool.last().path);
            for (const Pooled &d : qAsConst(pool)) {
                // The cabled mouse is of model 2, so while it is plugged the receiver of that
                // model has no tile. With both plugged, only the cable's path is expected. Pull
                // the cable and the receiver is expected again.
                if (plugged.contains(d.path) && !(cabled && !d.wired && d.drive == 2))
                    paths << QString::fromLatin1(d.path);
            }
            paths.sort();
            return paths;
        };
        auto listed = [] {
            QStringList paths;
            for (const DeviceAllInfo &entry : qAsConst(selectionDeviceList))
                paths << entry.path;
            // Sorted on both sides because only which devices are listed matters here. The page
            // has an order of its own, which differs from the order of the pool.
            paths.sort();
            return paths;
        };

        QSignalSpy select(PostMsg::Instance(), &PostMsg::SigSelectMouseInfo);
        QElapsedTimer spent;
        spent.start();
        for (int round = 0; round < 40 && spent.elapsed() < 30000; ++round) {
            const QByteArray log = "round " + QByteArray::number(round);
            toggle(random.bounded(pool.size()));
            settle();
            QVERIFY2(listed() == expectedList(), log);
            QVERIFY2(tileButtons.size() == selectionDeviceList.size(), log);
            if (tileButtons.isEmpty())
                continue;

            const int k = random.bounded(tileButtons.size());
            const QString shown = selectionDeviceList.at(k).path;
            // Relies on the rebuild having put the page back to the first, so tile k is k / 3
            // clicks away. At most four tiles can be listed at once, so k = 3 is the only one that
            // needs a click.
            for (int p = 0; p < k / 3; ++p)
                QTest::mouseClick(child<QWidget>("RightButton"), Qt::LeftButton);
            QVERIFY2(tileButtons[k]->isVisible(), log);
            const QPoint centre = tileButtons[k]->mapTo(page, tileButtons[k]->rect().center());
            const bool churn = random.bounded(2) == 1;
            // Forgets the signals of earlier rounds, so the count below belongs to this press
            // alone: none if the list was rebuilt under it, otherwise exactly one.
            select.clear();
            QTest::mousePress(page->windowHandle(), Qt::LeftButton, {}, centre);
            if (churn) {
                toggle(random.bounded(pool.size()));
                QCoreApplication::processEvents();
            }
            QTest::mouseRelease(page->windowHandle(), Qt::LeftButton, {}, centre);
            QCoreApplication::processEvents();
            QVERIFY2(select.count() == (churn ? 0 : 1), log);
            if (!churn) {
                QVERIFY2(select.first().first().value<DeviceAllInfo>().path == shown, log);
                // Back on the list, as the top window brings it back.
                mainPageActive = 0;
                StartUsbChanged(DeviceListUsbChangedCallback, 600);
            }
            settle();
        }
        // No dialog may have appeared in any round: neither the notice, as no devices are
        // identical, nor pairing, as every mouse is online.
        QCOMPARE(butler->seen, QStringList());
    }

    void hotPlugDuringTileClickWaitsForIt()
    {
        // Two mice of one model: the clicked one is offline, so the click runs pairing,
        // and a device arrives while the pairing dialog is open.
        plugReceiver(1, 1, false);
        // The second mouse is of the same model but behind another class of receiver, so the pair
        // isn't identical and both tiles stay.
        plugReceiver(4, 1, true);
        settle();
        QCOMPARE(tileButtons.size(), 2);
        QPointer<mytoolButtonEnter> clicked = tileButtons[0];

        bool tileAliveDuringDialog = false;
        // Starts at -1, which can't be a number of tiles, so a dialog that never opened can't pass
        // for a list that stayed unchanged.
        int tilesDuringDialog = -1;
        butler->setAnswer("Match", [&](QWidget *dialog) {
            plugReceiver(8, 2);
            settle();
            // The results are stored and compared after the click. A failing QCOMPARE in here
            // would return from this lambda only and skip the reject, leaving the dialog open.
            // value(0) gives a null pointer on an empty list, where an index would not be allowed.
            tileAliveDuringDialog = !clicked.isNull() && tileButtons.value(0) == clicked;
            tilesDuringDialog = tileButtons.size();
            static_cast<QDialog *>(dialog)->reject();
        });
        // Returns only when the pairing dialog has closed, since the click's handler waits for it.
        // By then the answer above has run, with the third device already plugged.
        QTest::mouseClick(clicked, Qt::LeftButton);
        QCOMPARE(butler->seen, QStringList { "Match" });
        butler->clear();
        QVERIFY(tileAliveDuringDialog);
        // Still two tiles while the dialog was open, although a third device was in: a rebuild
        // then would have deleted the tile whose click was still being handled. The third tile
        // comes, and the old one goes, only after the click is over.
        QCOMPARE(tilesDuringDialog, 2);
        WAIT_COMPARE(tileButtons.size(), 3);
        WAIT_VERIFY(clicked.isNull());
    }
};

QTEST_MAIN(TestDeviceTiles)
#include "tst_devicetiles.moc"
