/*
 * Puts a key page in front of one simulated receiver and mouse, and compares what the mouse ends
 * up storing with an expected image. The case step builds the device and starts the USB server
 * once, keeping the device's path in receiverPath; the per-test step resets the globals and copies
 * that path back into devicePath. A test must call start() before the lookup, click or scroll
 * helpers, because they go through the page it creates. That page lives until tearDown(), while
 * the device table stays until the next start() or the end of the case.
 */
#pragma once

// The key page shown on the simulated mouse, for the tests of its selection, panel and
// assignments.
#include "DeviceTableCopy.h"
#include "ImageFixtures.h"
#include "ModalButler.h"
#include "core/codecs/KeyCodec.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFolder.h"
#include "core/platform/AppPaths.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageLoader.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/keys/FireKey.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <functional>
#include <memory>

// Lets a QtTest data column carry a function that edits an image, which needs the metatype
// declaration below.
typedef std::function<void(FlashDataMap &)> ImagePatch;
Q_DECLARE_METATYPE(ImagePatch)
Q_DECLARE_METATYPE(KeyFunction)

namespace
{
const QString MouseId = QStringLiteral("m1");
// No register table: a DPI-lock code stands for (code + 1) * 50 DPI.
const QString NoTableSensor = QStringLiteral("OTk5OQ=="); // "9999"

const char *const rowsTopDown[] = { "FireKey", "RightKey", "BackKey", "StartPause", "TopMusic", "BackMusic",
    "Button7", "Button8", "Button9", "Button10", "Button11", "Button12" };

// Keys 0 and 1 click left, key 2 is the middle button, key 3 a report-rate switch,
// key 4 a profile switch, the rest disabled.
FlashDataMap baseImage()
{
    // Everything but the keys keeps the pattern's values, so a stray write to another field can
    // show up in compareStored.
    FlashDataMap image = storablePatternImage();
    for (int k = 0; k < FlashDataMap::KeyCount; ++k) {
        image.keyFunction[k] = { 0, 0, 0 };
        std::memset(&image.keyEvents[k], 0, sizeof image.keyEvents[k]);
    }
    image.keyFunction[0] = { 1, 1, 0 };
    image.keyFunction[1] = { 1, 1, 0 };
    image.keyFunction[2] = { 1, 4, 0 };
    image.keyFunction[3] = { 7, 0, 0 };
    image.keyFunction[4] = { 9, 0, 0 };
    return image;
}
} // namespace

class KeyAssignFixture : public QObject
{
protected:

    QByteArray receiverPath;
    std::unique_ptr<DeviceTableCopy> table;
    Buttoninterface *page = nullptr;
    ModalButler *butler = nullptr;

    template <typename T = QAbstractButton> T *child(const QString &name)
    {
        // A wrong name or type ends the run through qFatal, so callers can use the pointer without
        // a null check.
        T *found = page->findChild<T *>(name);
        if (!found)
            qFatal("no child %s", qPrintable(name));
        return found;
    }
    QString text(const QString &name) { return child(name)->text(); }
    QWidget *shownPage(const char *stack)
    {
        return child<QStackedWidget>(QLatin1String(stack))->currentWidget();
    }
    // The key list's scroll bar as the user sees it: none, or its width.
    int shownScrollBarWidth()
    {
        auto *list = child<QScrollArea>(QStringLiteral("scrollArea_11"));
        QScrollBar *bar = list->verticalScrollBar();
        // isVisibleTo asks whether the bar would show if the list were shown, so a hidden ancestor
        // does not turn the answer into 0.
        return bar->isVisibleTo(list) ? bar->width() : 0;
    }
    int scroll(const char *area)
    {
        return child<QScrollArea>(QLatin1String(area))->verticalScrollBar()->value();
    }
    QStringList checkedRows()
    {
        QStringList rows;
        // Names come out in row order whatever order the rows were checked in, so a test can
        // compare the list directly.
        for (const char *row : rowsTopDown)
            if (child(QLatin1String(row))->isChecked())
                rows << QLatin1String(row);
        return rows;
    }
    void click(const QString &name) { QTest::mouseClick(child(name), Qt::LeftButton); }

    void useDeviceTable(int keyNumber)
    {
        QString ini = DeviceTableCopy::shippedText();
        QVERIFY(!ini.isEmpty());
        const int drive = ini.indexOf(QStringLiteral("[Drive1]"));
        const int keys = ini.indexOf(QStringLiteral("KeyNumber=6"), drive);
        QVERIFY(drive >= 0 && keys > drive);
        ini.replace(keys, int(strlen("KeyNumber=6")), QStringLiteral("KeyNumber=%1").arg(keyNumber));
        // The cut length is that of the full shipped entry, since only its start is searched for.
        // The search begins at [Drive1], so an earlier section stays as shipped.
        ini.replace(ini.indexOf(QStringLiteral("Sensor="), drive), int(strlen("Sensor=MzM5NQ==")),
            QStringLiteral("Sensor=") + NoTableSensor);
        // Assigning alone would construct the new copy before destroying the old one, so the old
        // one is dropped first.
        table.reset();
        table = std::make_unique<DeviceTableCopy>(ini);
        QVERIFY(table->installed());
    }

    // The mouse holds `image`, and the page shows it.
    void start(const FlashDataMap &image, int keyNumber = 6)
    {
        useDeviceTable(keyNumber);
        // A second start() in one test replaces the page; on the first, page is null and the
        // delete does nothing.
        delete page;
        page = new Buttoninterface;
        // The page's worker starts with no device; the test opens the mouse.
        devicePath = receiverPath;
        flashDataMap = image;
        QVERIFY(ProtocolDataUpdate(&flashDataMap));
        emit PostMsg::Instance()->SigAllLanguage(0);
        page->SlotUpDataButtonUIB(image);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        // Cleared last, so a test counts only the calls made after the page is up.
        SimulationControl::resetCallCounts();
    }

    void compareStored(const FlashDataMap &expected)
    {
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(MouseId.toLatin1(), &stored));
        const QString difference = firstDifference(stored, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Run by each test class's initTestCase, cleanupTestCase, init and cleanup.
    void setUpCase()
    {
        LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language"));
        SimulationControl::reset();
        SimulationControl::addMouse(MouseId, 1, true);
        receiverPath = SimulationControl::addDevice(SimulationControl::DeviceKind::Receiver, MouseId, 4, 1);
        devicePath = receiverPath;
        QVERIFY(UsbServerC_Start(receiverPath.constData(), receiverPath.constData(), nullptr));
        butler = new ModalButler;
    }

    void tearDownCase()
    {
        delete butler;
        table.reset();
    }

    void setUp()
    {
        SimulationControl::setOnline(MouseId.toLatin1(), true);
        ResetGlobals();
        // Follows ResetGlobals, so the path holds whatever the reset leaves there.
        devicePath = receiverPath;
        QDir(MacroFolder::path()).removeRecursively();
        butler->clear();
    }

    void tearDown()
    {
        delete page;
        // start() deletes whatever page points to, so a stale pointer here would be freed twice.
        page = nullptr;
    }
};
