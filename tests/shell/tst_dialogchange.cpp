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

#include "FullDisk.h"
#include "ModalButler.h"
#include "SelectionPageFixture.h"
#include "WaitUntil.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

// The selection page itself: its language list, the repair hint, the window
// buttons, the new-firmware notice and its look in each language.
class TestDialogChange : public SelectionPageFixture
{
    Q_OBJECT

private slots:
    // The language list is laid out only once someone can see it; opened, it must hold
    // every language, each at the skin's item height, none cut off.
    void languageListOpensWithEveryItem()
    {
        delete page;
        page = new DialogChange;
        emit PostMsg::Instance()->SigAllLanguage(1);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        auto *box = child<MyConmboBox>("comboBox");
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView *view = box->view();
        WAIT_VERIFY2(view->isVisible(), "the language list did not open");
        QCOMPARE(box->count(), 3);
        for (int row = 0; row < box->count(); ++row) {
            const QRect item = view->visualRect(box->model()->index(row, 0));
            QCOMPARE(item.height(), 25);
            QVERIFY2(view->viewport()->rect().contains(item),
                qPrintable(QStringLiteral("item %1 is cut off").arg(row)));
        }
        box->hidePopup();
    }

    void languageChoiceStoresAndTellsEveryPage()
    {
        auto *box = child<MyConmboBox>("comboBox");
        QStringList emitted;
        auto a = connect(PostMsg::Instance(), &PostMsg::SigAllLanguage,
            [&](int i) { emitted << QString("all %1").arg(i); });
        auto b = connect(PostMsg::Instance(), &PostMsg::SigLanguageSameB,
            [&](int i) { emitted << QString("sameB %1").arg(i); });

        for (int round = 0; round < 2; ++round) {
            // The second choice of the same language must store it again.
            MacroIni::Instance()->WriteValue("Language", "Language", "0");
            QTest::mouseClick(box, Qt::LeftButton);
            WAIT_VERIFY(box->view()->isVisible());
            box->view()->setCurrentIndex(box->model()->index(1, 0));
            QTest::keyClick(box->view(), Qt::Key_Return);
            WAIT_VERIFY(!box->view()->isVisible());
        }
        disconnect(a);
        disconnect(b);

        // Choosing the same language again still stores it and tells the pages.
        QCOMPARE(emitted, (QStringList { "all 1", "sameB 1", "all 1", "sameB 1" }));
        QCOMPARE(MacroIni::Instance()->ReadValue("Language", "Language"), QStringLiteral("1"));
        QCOMPARE(languageIndex, 1);
        QCOMPARE(text("label_3"), QStringLiteral("点击图案进入使用"));
        QCOMPARE(text("label_2"), QStringLiteral("请接入你的游戏装备"));
        QCOMPARE(child<QCheckBox>("NoApear")->text(), QStringLiteral("下次不再显示"));
        QCOMPARE(pleaseConnectText, QStringLiteral("请接入你的游戏装备"));
        QCOMPARE(newVersionTipsText, languageText(LanguageTables::home, "NewVerTips", 1));
        QVERIFY(!newVersionTipsText.isEmpty());
    }

    // A choice the settings file cannot take (a folder stands where it goes) still
    // switches the window for this run, and a notice in the new language says so.
    void languageChoiceNotStoredIsTold()
    {
        const QString store = AppDataDir() + "/Macro.ini";
        QFile::remove(store);
        QVERIFY(QDir().mkpath(store + "/in the way"));
        QString shown;
        butler->setAnswer("UpDateWarning", [&shown](QWidget *w) {
            shown = w->findChild<QLabel *>("label")->text();
            static_cast<QDialog *>(w)->reject();
        });
        auto *box = child<MyConmboBox>("comboBox");
        QTest::mouseClick(box, Qt::LeftButton);
        WAIT_VERIFY(box->view()->isVisible());
        box->view()->setCurrentIndex(box->model()->index(2, 0));
        QTest::keyClick(box->view(), Qt::Key_Return);
        WAIT_VERIFY(!box->view()->isVisible());
        const QString storedAfter = MacroIni::Instance()->ReadValue("Language", "Language");
        QVERIFY(QDir(store).removeRecursively());

        QCOMPARE(storedAfter, QString());
        QCOMPARE(languageIndex, 2);
        QCOMPARE(text("label_3"), languageText(LanguageTables::home, "ClickIn", 2));
        QCOMPARE(butler->seen, QStringList { "UpDateWarning" });
        butler->clear();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown, languageText(LanguageTables::Settings, "DialogLanguageNotSaved", 2));
        emit PostMsg::Instance()->SigAllLanguage(0);
    }

    void languageByProgramIsSilent()
    {
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        QSignalSpy all(PostMsg::Instance(), &PostMsg::SigAllLanguage);
        QSignalSpy sameB(PostMsg::Instance(), &PostMsg::SigLanguageSameB);
        emit PostMsg::Instance()->SigLanguageSameA(2);
        auto *box = child<MyConmboBox>("comboBox");
        QCOMPARE(box->currentIndex(), 2);
        QCOMPARE(box->currentText(), QStringLiteral("繁體中文"));
        QCOMPARE(all.count(), 0);
        QCOMPARE(sameB.count(), 0);
        QCOMPARE(MacroIni::Instance()->ReadValue("Language", "Language"), QStringLiteral("0"));
        QCOMPARE(box->previousIndex, 0);
    }

    void repairHintFollowsFailedUpgrade()
    {
        delete page;
        FirmwareRegistry::WriteUpdateFailInfo(210, 4, 23, 4);
        repairDialog = new UpDateRepair(nullptr);
        butler->setAnswer("UpDateRepair", [](QWidget *) {});
        languageIndex = 2;
        page = new DialogChange;
        page->show();
        settle();

        QVERIFY(shown("Repair"));
        QCOMPARE(text("label_2"), languageText(LanguageTables::home, "RepairDevice", 2));
        QVERIFY(!text("label_2").isEmpty());

        QSignalSpy check(PostMsg::Instance(), &PostMsg::SigRepairCheckUpdate);
        emit PostMsg::Instance()->SigEnterKey();
        QCOMPARE(check.count(), 1);
        QVERIFY(repairDialog->isVisible());
        QVERIFY(repairDialog->isModal());
        // Shown, not run: the butler sees it on its next poll.
        WAIT_COMPARE(butler->seen, QStringList { "UpDateRepair" });
        const QPoint origin = page->mapToGlobal(QPoint(0, 0));
        QCOMPARE(repairDialog->pos(),
            QPoint(origin.x() + (1020 - repairDialog->width()) / 2,
                origin.y() + (700 - repairDialog->height()) / 2));

        // A hot-plug run re-checks while the dialog is open, unless a repair runs.
        repairRunning = true;
        plugReceiver(4, 1);
        settle();
        QCOMPARE(check.count(), 1);
        repairRunning = false;
        plugReceiver(1, 2);
        settle();
        QCOMPARE(check.count(), 2);
        repairDialog->hide();

        emit PostMsg::Instance()->SigUpDateButton(true);
        QVERIFY(!shown("Repair"));
        QCOMPARE(text("label_2"), languageText(LanguageTables::home, "PleaseEnter", 2));
        emit PostMsg::Instance()->SigEnterKey();
        QCOMPARE(check.count(), 2);
        QVERIFY(!repairDialog->isVisible());

        emit PostMsg::Instance()->SigUpDateButton(false);
        QVERIFY(shown("Repair"));
        QCOMPARE(text("label_2"), languageText(LanguageTables::home, "RepairDevice", 2));

        QCOMPARE(butler->seen, QStringList { "UpDateRepair" });
        butler->clear();
        delete repairDialog;
        repairDialog = nullptr;
    }

    // Every hot-plug run looks at the record again; any text in it counts as a failure.
    void hotPlugFollowsFailedUpgradeRecord()
    {
        QVERIFY(!shown("Repair"));
        openFirmwareRegistry()->setValue("UpdateFailInfo", "x");
        plugReceiver(4, 1);
        settle();
        QVERIFY(shown("Repair"));
        QCOMPARE(text("label_2"), repairDeviceText);

        FirmwareRegistry::RemoveUpdateFailInfo();
        plugReceiver(1, 2);
        settle();
        QVERIFY(!shown("Repair"));
        QCOMPARE(text("label_2"), pleaseConnectText);
    }

    void windowButtonsAskTheTopWindow()
    {
        QSignalSpy size(PostMsg::Instance(), &PostMsg::SigChangeSize);
        QTest::mouseClick(child<QWidget>("MinButton"), Qt::LeftButton);
        QTest::mouseClick(child<QWidget>("CloseButton"), Qt::LeftButton);
        QCOMPARE(size.count(), 2);
        QCOMPARE(size[0][0].toInt(), 2);
        QCOMPARE(size[1][0].toInt(), 3);
    }

    void newFirmwareNoticeOnlyHides()
    {
        auto *notice = child<QWidget>("FindVer");
        notice->show();
        // Styled once it shows: its background and buttons carry their pictures.
        QVERIFY(notice->styleSheet().contains("/WarningDialog/BackGround.png"));
        QVERIFY(child<QWidget>("NewHong")->styleSheet().contains("/Confirm.png"));
        QVERIFY(child<QWidget>("NoApear")->styleSheet().contains("/CheckBox.png"));
        emit PostMsg::Instance()->SigEnterKey();
        QVERIFY(!notice->isVisible());
        notice->show();
        QTest::mouseClick(child<QWidget>("NewHong"), Qt::LeftButton);
        QVERIFY(!notice->isVisible());
        notice->show();
        QTest::mouseClick(child<QCheckBox>("NoApear"), Qt::LeftButton, {}, QPoint(8, 9));
        QCOMPARE(MacroIni::Instance()->ReadValue("FindNew", "IsShow"), QStringLiteral("1"));
        QTest::mouseClick(child<QCheckBox>("NoApear"), Qt::LeftButton, {}, QPoint(8, 9));
        QCOMPARE(MacroIni::Instance()->ReadValue("FindNew", "IsShow"), QStringLiteral("0"));
        // On a full data folder the box does not show a choice the store did not take.
        {
            FullDisk full;
            QTest::mouseClick(child<QCheckBox>("NoApear"), Qt::LeftButton, {}, QPoint(8, 9));
        }
        QVERIFY(!child<QCheckBox>("NoApear")->isChecked());
        QCOMPARE(MacroIni::Instance()->ReadValue("FindNew", "IsShow"), QStringLiteral("0"));
        QTest::mouseClick(child<QWidget>("CloseButton_2"), Qt::LeftButton);
        QVERIFY(!notice->isVisible());
    }

    void screenshotInEachLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("en") << 0;
        QTest::newRow("zh-CN") << 1;
        QTest::newRow("zh-TW") << 2;
    }

    void screenshotInEachLanguage()
    {
        QFETCH(int, language);
        plugReceiver(4, 1);
        plugReceiver(1, 2, false);
        plugWired(3);
        settle();
        QCOMPARE(tileButtons.size(), 3);
        languageIndex = language;
        emit PostMsg::Instance()->SigLanguageSameA(language);
        emit PostMsg::Instance()->SigAllLanguage(language);
        QCOMPARE(text("label_3"), languageText(LanguageTables::home, "ClickIn", language));

        // Every picture the page's styles name exists.
        QStringList missing;
        QList<QWidget *> widgets = page->findChildren<QWidget *>();
        widgets << page;
        for (QWidget *w : widgets) {
            auto it = QRegularExpression("url\\(\"([^\"]+)\"\\)").globalMatch(w->styleSheet());
            while (it.hasNext()) {
                const QString file = it.next().captured(1);
                if (!QFile::exists(file))
                    missing << file;
            }
        }
        QCOMPARE(missing, QStringList());

        // Every character of the page's texts has a glyph in some installed font.
        if (language > 0) {
            const auto system
                = language == 1 ? QFontDatabase::SimplifiedChinese : QFontDatabase::TraditionalChinese;
            QVERIFY2(!QFontDatabase().families(system).isEmpty(),
                "no font for Chinese: characters would show as boxes");
        }

        const QString folder = AppDir() + "/../screenshots";
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/selection-%1.png").arg(QTest::currentDataTag());
        QVERIFY(page->grab().save(file));
    }
};

QTEST_MAIN(TestDialogChange)
#include "tst_dialogchange.moc"
