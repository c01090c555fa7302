/*
 * Gives each test a freshly built key page over a known device table, macro folder and mouse
 * image. The simulated device and the USB server are set up once per class, and receiverPath
 * carries the device's path from there into each setUp(). The table, the macro files and the image
 * have to be in place before the page is created, and the signals that fill the page come after
 * it. Tests then act through row() and bind() and read the outcome from the mouse with stored().
 * The macro folder is left behind by tearDown() and emptied by the next setUp().
 */
#pragma once

// The key page on the simulated mouse with twelve keys and two macro files, for the
// tests of its bindings and its settings transfer.
#include "core/codecs/KeyCodec.h"
#include "core/devicelink/ImageRanges.h"
#include "core/devicelink/SettingsFile.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFile.h"
#include "core/macro/MacroFolder.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/keys/GroupKey.h"
#include "widgets/platform/DialogSeam.h"

#include "DeviceRead.h"
#include "DeviceTableCopy.h"
#include "ImageFixtures.h"
#include "ModalButler.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <cstring>
#include <memory>

namespace
{
const QString MouseId = QStringLiteral("mouse1");
// Indexed by key number, not by place on screen: key 3 is TopMusic and key 4 StartPause. row()
// takes 0 to 11 and does no range check.
const char *const Rows[12] = { "FireKey", "RightKey", "BackKey", "TopMusic", "StartPause", "BackMusic",
    "Button7", "Button8", "Button9", "Button10", "Button11", "Button12" };
const QByteArray JumpFile("3\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n");
} // namespace

class KeyPageActionsFixture : public QObject
{
protected:

    QByteArray receiverPath;
    std::unique_ptr<DeviceTableCopy> table;
    Buttoninterface *page = nullptr;
    QString prefix;

    QToolButton *row(int key) { return page->findChild<QToolButton *>(QLatin1String(Rows[key])); }

    static FlashDataMap stored()
    {
        FlashDataMap image;
        // The read's result is not checked; zeroing first means a read that fills nothing yields
        // an all-zero image rather than garbage.
        std::memset(&image, 0, sizeof image);
        SimulationControl::storedImage(MouseId.toLatin1(), &image);
        return image;
    }

    // Drive1 with twelve keys and the defaults the deletion reads: key 1 volume up,
    // key 3 Ctrl+C, key 4 a list that fits neither form.
    void useDeviceTable(const QString &sensor = QString(), bool keyDefaults = true)
    {
        QString ini = DeviceTableCopy::shippedText();
        QVERIFY(!ini.isEmpty());
        const int drive = ini.indexOf(QStringLiteral("[Drive1]"));
        // Each search starts again at [Drive1], so earlier replacements that changed the text's
        // length do not matter. A failed check leaves only the lambda, with that entry unreplaced.
        auto replace = [&](const QString &from, const QString &to) {
            const int at = ini.indexOf(from, drive);
            QVERIFY(at > drive);
            ini.replace(at, from.size(), to);
        };
        replace(QStringLiteral("KeyNumber=6"), QStringLiteral("KeyNumber=12"));
        // KeyParam entries count from 1 and keys from 0: KeyParam2 is key 1, KeyParam4 key 3 and
        // KeyParam5 key 4.
        if (keyDefaults) {
            replace(
                QStringLiteral("KeyParam2=0x01, 0x02, 0x00"), QStringLiteral("KeyParam2=0x05, 0x00, 0xE9"));
            replace(QStringLiteral("KeyParam4=0x01, 0x08, 0x00"),
                QStringLiteral("KeyParam4=0x05, 0x00, 0x00, Ctrl+C"));
            replace(QStringLiteral("KeyParam5=0x01, 0x10, 0x00"), QStringLiteral("KeyParam5=0x05, 0x00"));
        }
        // A null sensor keeps the shipped one; otherwise the name is stored as Base64, so 9999 is
        // written as OTk5OQ==.
        if (!sensor.isNull())
            replace(
                QStringLiteral("Sensor=MzM5NQ=="), QStringLiteral("Sensor=") + sensor.toUtf8().toBase64());
        table.reset();
        table = std::make_unique<DeviceTableCopy>(ini);
        QVERIFY(table->installed());
    }

    void writeMacro(const QString &name, const QByteArray &bytes)
    {
        // setUp removes the whole folder, so it has to be made again before the first file.
        QDir().mkpath(MacroFolder::path());
        QFile file(MacroFolder::filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QAbstractButton *macroEntry(const QString &name)
    {
        QLayout *layout = page->findChild<QScrollArea *>(QStringLiteral("scrollArea_7"))->widget()->layout();
        for (int i = 0; i < layout->count(); ++i) {
            // Items that are not widgets give null here, and qobject_cast passes null through; the
            // first button with the text wins.
            auto *b = qobject_cast<QAbstractButton *>(layout->itemAt(i)->widget());
            if (b && b->text() == name)
                return b;
        }
        return nullptr;
    }

    // Checks the key's row and clicks the macro in the panel's list.
    void bind(int key, const QString &name)
    {
        row(key)->setChecked(true);
        QAbstractButton *entry = macroEntry(name);
        QVERIFY2(entry, qPrintable(name + " is not in the macro list"));
        // click() toggles a checkable button, so an entry still checked from an earlier bind could
        // be switched off instead of on.
        entry->setChecked(false);
        entry->click();
    }

    // Run by each test class's initTestCase, cleanupTestCase, init and cleanup.
    void setUpCase()
    {
        LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language"));
        SimulationControl::reset();
        SimulationControl::addMouse(MouseId, 1, true);
        receiverPath = SimulationControl::addDevice(SimulationControl::DeviceKind::Receiver, MouseId, 4, 1);
        QVERIFY(UsbServerC_Start(receiverPath.constData(), receiverPath.constData(), nullptr));
    }

    void setUp()
    {
        ResetGlobals();
        Clock::setManual(true);
        SimulationControl::setOnline(MouseId.toLatin1(), true);
        devicePath = receiverPath;
        uiInputEnabled = true;
        useDeviceTable();
        QDir(MacroFolder::path()).removeRecursively();
        writeMacro(QStringLiteral("Jump"), JumpFile);
        writeMacro(QStringLiteral("Run"), "5\r\n0x05 1 0\r\n");
        FlashDataMap image;
        std::memset(&image, 0, sizeof image);
        image.debounceMs = 4;
        // Kind 7 on each key means no key starts with a macro, which is kind 6.
        for (int k = 0; k < FlashDataMap::KeyCount; ++k)
            image.keyFunction[k] = { 7, 0, 0 };
        flashDataMap = image;
        QVERIFY(UsbServer_SetCurrentConfig(0));
        QVERIFY(ProtocolDataUpdate(&flashDataMap));
        page = new Buttoninterface;
        devicePath = receiverPath; // the page's worker starts with a placeholder path
        emit PostMsg::Instance()->SigAllLanguage(0);
        emit PostMsg::Instance()->SigUpDataButtonUIC(image);
        // Twelve comes from the KeyNumber entry useDeviceTable wrote; the shipped 6 would mean the
        // page missed that table.
        QCOMPARE(page->mirroredKeys(), 12);
        prefix = languageText(LanguageTables::macro, QStringLiteral("MacroSeond"), 0);
        QVERIFY(!prefix.isEmpty());
        SimulationControl::resetCallCounts();
    }

    void tearDown()
    {
        // The page goes before the table it was built with.
        delete page;
        page = nullptr;
        table.reset();
        Clock::setManual(false);
    }
};
