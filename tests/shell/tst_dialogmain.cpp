#include "widgets/shell/DialogMain.h"

#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/MainPageUsbChangedCallback.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/Registry.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/MacroIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/dialogs/MouseOffLine.h"
#include "widgets/firmware/UpDateRepair.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/platform/SystemTray.h"

#include "FirmwareFiles.h"
#include "ModalButler.h"
#include "TopWindowFixture.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The top window's pages: building both, the configuration window after the first
// paint, its language and fonts, and switching between the pages.
class TestDialogMain : public TopWindowFixture
{
    Q_OBJECT

    static std::unique_ptr<RegistryKey> legacyKey()
    {
        return openUserRegistryKey(QStringLiteral("Software/%1/%1/%1").arg(AppName));
    }

private slots:
    void buildsBothPagesWithoutFailedConnections()
    {
        QCOMPARE(window->size(), QSize(1020, 700));
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(stack()->count(), 2);
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(stack()->widget(0)->metaObject()->className(), "DialogChange");
        QCOMPARE(stack()->widget(1)->metaObject()->className(), "Dialog");
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
    }

    // Where the device thread and the worker wait for a page: the design's 22 blocking
    // connections and no others. Receivers not built yet are left out.
    void blockingConnectionsAreTheDesignOnes()
    {
        const QStringList design = {
            "SigUpDataConfigUI -> Buttoninterface::SlotUpDataConfigUI",
            "SigUpDataLightUIButton -> Buttoninterface::SlotUpDataButtonUIButton",
            "SigUpDataLightLight -> LampLight::SlotUpDataLightUILight",
            "SigUpDataLightSensor -> Sensor::SlotUpDataSenSorUISensor",
            "SigUpDataLightSensor -> Advanced::SlotUpDataSenSorUISensor",
            "SigUpDataReportRate -> Sensor::SlotUpDataReportRate",
            "SigUpDataDPI -> Sensor::SlotUpDataDPI",
            "SigUpDataDPILed -> LampLight::SlotUpDataDPILed",
            "SigBattery -> Dialog::SlotBattery",
            "SigRGBValue -> LampLight::SlotRGBValue",
            "SigRGBValue -> FormSetting::SlotRGBValue",
            "SigRGBValue -> LedInfo::SlotRGBValue",
            "SigLongRangeMode -> FormSetting::SlotLongRangeMode",
            "SigLongRangeMode -> Advanced::SlotLongRangeMode",
            "SigForm -> LampLight::SlotForm",
            "SigForm -> FormSetting::SlotForm",
            "SigForm -> Advanced::SlotForm",
            "SigFormReset -> Sensor::SlotFormReset",
            "SigFormReset -> LampLight::SlotFormResetLight",
            "SigFormReset -> Buttoninterface::SlotFormResetButton",
            "SigFormReset -> FormSetting::SlotFormResetForm",
            "SigFormReset -> Advanced::SlotFormReset",
        };
        QCOMPARE(design.size(), 22);
        QStringList made;
        for (QString c : PostMsg::BlockingConnections())
            made << c.remove(QRegularExpression("\\([^)]*\\)"));
        made.sort();
        QSet<QString> classes;
        for (const QObject *o : window->findChildren<QObject *>())
            classes.insert(QString::fromLatin1(o->metaObject()->className()));
        // Dialogs the pages build without a parent.
        for (const QWidget *w : QApplication::topLevelWidgets())
            classes.insert(QString::fromLatin1(w->metaObject()->className()));
        QStringList expected;
        for (const QString &c : design) {
            if (classes.contains(c.section(" -> ", 1).section("::", 0, 0)))
                expected << c;
        }
        expected.sort();
        QCOMPARE(made, expected);
        QVERIFY(expected.size() >= 17);
    }

    // Start-up shows the device list first; the configuration window is built once that
    // has been painted, and stays behind it.
    void configurationWindowIsBuiltAfterTheFirstPaint()
    {
        delete window;
        window = new DialogMain(nullptr);
        QCOMPARE(stack()->count(), 1);
        window->show();
        WAIT_VERIFY2(stack()->count() == 2, "the configuration window was not built after the first paint");
        QCOMPARE(stack()->widget(1)->objectName(), QStringLiteral("Dialog"));
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
    }

    // Whatever reaches for the configuration window before that builds it at once.
    void earlyUseBuildsTheConfigurationWindow_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<int>("page");
        QTest::newRow("a key") << "key" << 0;
        QTest::newRow("a click on the device list") << "click" << 0;
        QTest::newRow("the switch to the configuration window") << "switch" << 1;
    }

    void earlyUseBuildsTheConfigurationWindow()
    {
        QFETCH(QString, use);
        QFETCH(int, page);
        delete window;
        window = new DialogMain(nullptr); // never shown, so never painted
        QCOMPARE(stack()->count(), 1);
        if (use == "key")
            QTest::keyClick(window, Qt::Key_F12);
        else if (use == "click")
            QTest::mouseClick(stack()->widget(0), Qt::LeftButton, {}, QPoint(500, 650));
        else
            emit PostMsg::Instance()->SigChangeMainDialog(1);
        QCOMPARE(stack()->count(), 2);
        QCOMPARE(stack()->currentIndex(), page);
        QVERIFY(workerThread);
    }

    // Built late, the pages still get the language the window announced at its start.
    void configurationWindowTakesTheStoredLanguage()
    {
        delete window;
        MacroIni::Instance()->WriteValue("Language", "Language", "2");
        wiredModeText.clear();
        window = new DialogMain(nullptr);
        QVERIFY(wiredModeText.isEmpty());
        window->show();
        WAIT_VERIFY2(stack()->count() == 2, "the configuration window was not built after the first paint");
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        QCOMPARE(wiredModeText, languageText(LanguageTables::home, "WiredMode", 2));
        auto *keyPage = window->findChild<Buttoninterface *>();
        QVERIFY(keyPage);
        QCOMPARE(keyPage->findChild<QLabel *>("label_3")->text(),
            languageText(LanguageTables::key, "DebounceTime", 2));
    }

    // In English no page shows a Chinese word: every text on show comes from the
    // language tables, none is left from the forms, whose default texts are Chinese.
    void englishPagesShowNoChineseText()
    {
        const auto chinese = [](const QString &text) {
            return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
        };
        stack()->setCurrentIndex(1);
        QStringList found;
        for (const char *button : { "PreButton", "ButtonMain", "SensorButton", "MacroButton", "LightsButton",
                 "Advanced", "FormSetting" }) {
            QTest::mouseClick(stack()->currentWidget()->findChild<QAbstractButton *>(button), Qt::LeftButton);
            for (QWidget *w : stack()->currentWidget()->findChildren<QWidget *>()) {
                if (!w->isVisible())
                    continue;
                QString text;
                if (auto *label = qobject_cast<QLabel *>(w))
                    text = label->text();
                else if (auto *b = qobject_cast<QAbstractButton *>(w))
                    text = b->text();
                else if (auto *box = qobject_cast<QComboBox *>(w))
                    text = box->currentText();
                if (chinese(text))
                    found << QStringLiteral("%1 %2 %3: %4")
                                 .arg(button, w->metaObject()->className(), w->objectName(), text);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Scaled before the configuration window exists, its fonts end as if the whole tree
    // had been scaled at once.
    void configurationWindowFontsAreScaledLikeTheRest_data()
    {
        QTest::addColumn<float>("factor");
        QTest::newRow("120 dpi") << 0.8f;
        QTest::newRow("192 dpi") << 0.5f;
    }

    void configurationWindowFontsAreScaledLikeTheRest()
    {
        QFETCH(float, factor);
        auto fonts = [this] {
            QStringList sizes;
            for (const QWidget *w : window->findChildren<QWidget *>())
                sizes << QStringLiteral("%1 %2 %3")
                             .arg(QLatin1String(w->metaObject()->className()), w->objectName())
                             .arg(w->font().toString());
            return sizes;
        };
        delete window;
        window = new DialogMain(nullptr);
        window->ConfigWindow();
        window->ScaleFonts(factor);
        const QStringList scaledAtOnce = fonts();
        delete window;
        window = new DialogMain(nullptr);
        window->ScaleFonts(factor);
        window->ConfigWindow();
        QCOMPARE(fonts(), scaledAtOnce);
    }

    void legacyLanguageIsMigrated_data()
    {
        QTest::addColumn<int>("legacy");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expectedIndex");
        QTest::newRow("legacy 2 over stored 1") << 2 << "1" << 2;
        QTest::newRow("legacy 0 leaves the store") << 0 << "1" << 1;
        // A value that names no language must not replace the user's choice.
        QTest::newRow("legacy 7 leaves the store") << 7 << "1" << 1;
        QTest::newRow("legacy -1 leaves the store") << -1 << "2" << 2;
    }

    void legacyLanguageIsMigrated()
    {
        QFETCH(int, legacy);
        QFETCH(QString, stored);
        QFETCH(int, expectedIndex);
        delete window;
        MacroIni::Instance()->WriteValue("Language", "Language", stored);
        legacyKey()->setValue("LanguageIndex", QString::number(legacy));

        window = new DialogMain(nullptr);
        QCOMPARE(MacroIni::Instance()->ReadValue("Language", "Language"), QString::number(expectedIndex));
        QCOMPARE(languageIndex, expectedIndex);
        QVERIFY(!legacyKey()->contains("LanguageIndex"));
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
    }

    // A store that cannot take the choice (a folder stands in its place) leaves the old
    // record for the next start: the user's language is not lost.
    void legacyLanguageStaysWhenTheStoreIsRefused()
    {
        delete window;
        window = nullptr;
        const QString store = AppDataDir() + "/Macro.ini";
        QFile::remove(store);
        QVERIFY(QDir().mkpath(store + "/in the way"));
        legacyKey()->setValue("LanguageIndex", "2");
        window = new DialogMain(nullptr);
        const QString kept = legacyKey()->value("LanguageIndex");
        QVERIFY(QDir(store).removeRecursively());
        QCOMPARE(kept, QString("2"));

        // Once the store takes it, the record moves over.
        delete window;
        window = new DialogMain(nullptr);
        QCOMPARE(MacroIni::Instance()->ReadValue("Language", "Language"), QString("2"));
        QVERIFY(!legacyKey()->contains("LanguageIndex"));
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
    }

    void pageSwitchBackToTheList()
    {
        stack()->setCurrentIndex(1);
        mainPageActive = 1;
        uiInputEnabled = false;
        QStringList order;
        auto a = connect(PostMsg::Instance(), &PostMsg::SigSecondPageChange, [&] { order << "second"; });
        auto b = connect(PostMsg::Instance(), &PostMsg::SigMainPageChange,
            [&] { order << QString("main %1").arg(mainPageActive); });
        emit PostMsg::Instance()->SigChangeMainDialog(0);
        disconnect(a);
        disconnect(b);
        QCOMPARE(order, QStringList({ "second", "main 0" }));
        QVERIFY(uiInputEnabled);
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(calls("UsbServer_Exit"), 1);
        QCOMPARE(calls("StartUsbChanged"), 1);

        emit PostMsg::Instance()->SigChangeMainDialog(1);
        QCOMPARE(stack()->currentIndex(), 1);
        QCOMPARE(calls("StartUsbChanged"), 2);
    }

    void otherPageIndexOnlyEnablesInput()
    {
        uiInputEnabled = false;
        emit PostMsg::Instance()->SigChangeMainDialog(7);
        QVERIFY(uiInputEnabled);
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(calls("UsbServer_Exit"), 0);
        QCOMPARE(calls("StartUsbChanged"), 0);
    }
};

QTEST_MAIN(TestDialogMain)
#include "tst_dialogmain.moc"
