// The settings page: its form per language, the version display, the upgrade check and
// whole upgrade runs on the simulated devices, driven one timer tick at a time.
#include "firmware/FormSetting.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "dialogs/UpDateWarning.h"
#include "firmware/FirmwareImageSearch.h"
#include "firmware/FirmwareRegistry.h"
#include "firmware/UpDateRepair.h"
#include "firmware/UpgradeProtocol.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "settings/ConfigIni.h"
#include "settings/LabelsFile.h"
#include "settings/LanguageLoader.h"
#include "settings/LanguageTables.h"
#include "settings/MacroIni.h"
#include "shell/PreVier.h"

#include "FirmwareFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using Kind = SimulationControl::DeviceKind;

namespace
{
const int Cid = 23;
const int Mid = 4; // Drive1

QString homeText(const char *key)
{
    return languageText(LanguageTables::home, QLatin1String(key));
}
QString drive1(const char *key)
{
    return ConfigIni::Instance()->ReadValue(QStringLiteral("Drive1"), QLatin1String(key));
}

// A listed device: "W<mid>" a wired mouse, "R<mid>/<kind>" a receiver of that kind
// (the mode byte), optionally "@<path>".
DeviceAllInfo listed(const QString &token)
{
    DeviceAllInfo info;
    const QStringList at = token.split('@');
    const QString t = at.first();
    info.wired = t.startsWith('W');
    const QStringList parts = t.mid(1).split('/');
    info.cidMid = uint16_t(Cid | parts.at(0).toInt() << 8);
    if (!info.wired) {
        info.mode = uint8_t(parts.value(1).toInt());
        info.receiverAddress = { 1, 2, 3 };
        info.usbVersion = QStringLiteral("v1.02");
    }
    info.mouseVersion = QStringLiteral("v1.05");
    info.online = true;
    info.path = at.size() > 1 ? at.at(1) : "listed:" + t;
    return info;
}
} // namespace

class TestFormSetting : public QObject
{
    Q_OBJECT

    FormSetting *page = nullptr;
    QTemporaryDir *bin = nullptr;
    QStringList hub;

    template <class T> T *child(const char *name, QWidget *in = nullptr)
    {
        T *w = (in ? in : static_cast<QWidget *>(page))->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QString text(const char *name) { return child<QLabel>(name)->text(); }
    QToolButton *updateButton() { return child<QToolButton>("Receive_2"); }
    QString dialogMessage() { return child<QLabel>("ToolText_2", repairDialog)->text(); }

    // "M" the mouse image (v1.20), "R<class>" the receiver image of a class (v1.10).
    void writeImages(const QStringList &which)
    {
        for (const QString &w : which) {
            const bool mouse = w == "M";
            const QString key = mouse ? QString("MM") : (w == "R1" ? QString("DM") : "D" + w.mid(1) + "M");
            writeFirmwareFile(bin->path(), w + ".bin",
                makeFirmwareImage(mouse ? 210 : 211, Cid, Mid, drive1(qPrintable(key)).toLatin1(),
                    mouse ? 0x0120 : 0x0110));
        }
    }

    void setLabels(const QString &receiver, const QString &mouse)
    {
        child<QLabel>("label_5")->setText(receiver);
        child<QLabel>("label_7")->setText(mouse);
    }

    void tick(QTimer *timer)
    {
        QVERIFY2(timer->isActive(), "the run's timer is not running");
        if (timer == page->dongleCheckTimer)
            page->onDongleCheckTimer();
        else
            page->onMouseCheckTimer();
    }

    // Ticks the running run until its flash has reported its end; the simulated flash
    // runs on real time.
    void tickThroughFlash(QTimer *timer, int *state)
    {
        tick(timer); // step 0: find
        QCOMPARE(page->upgradeStep, 1);
        tick(timer); // step 1: start
        QCOMPARE(page->upgradeStep, 2);
        tick(timer); // step 2
        QCOMPARE(page->upgradeStep, 3);
        QTRY_VERIFY2_WITH_TIMEOUT(*state != UpgradeFlashing, "the flash never ended", 10000);
        tick(timer); // step 3 sees the end
        QCOMPARE(page->upgradeStep, 4);
    }

    // A wired Drive1 mouse opened, its receiver (kind 1, class 4) plugged beside it.
    void openWiredMouseWithReceiver(bool receiverPlugged = true)
    {
        SimulationControl::addMouse("m", 1, true);
        const QByteArray wired = SimulationControl::addDevice(Kind::Wired, "m", 0, 1);
        const QByteArray receiver
            = SimulationControl::addDevice(Kind::Receiver, "m", 4, 1, 210, receiverPlugged);
        currentDevice = listed("W4@" + QString::fromLatin1(wired));
        currentDevice.driveIndex = 0;
        workerDeviceList = { currentDevice, listed("R4/1@" + QString::fromLatin1(receiver)) };
    }

    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

private slots:
    void initTestCase()
    {
        Clock::setManual(true);
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
        LabelsFile::Read(AppDir() + "/Language/Net.xml");
        PostMsg *h = PostMsg::Instance();
        connect(h, &PostMsg::SigProgress, this,
            [this](int i, int v) { hub << QString("SigProgress(%1,%2)").arg(i).arg(v); });
        connect(h, &PostMsg::SigAddVer, this,
            [this](int t, const QString &v) { hub << QString("SigAddVer(%1,%2)").arg(t).arg(v); });
        connect(h, &PostMsg::SigAddUpdate, this, [this](int t, bool u) {
            hub << QString("SigAddUpdate(%1,%2)").arg(t).arg(u ? "true" : "false");
        });
        connect(h, &PostMsg::SigLabelText, this,
            [this](int i, const QString &v) { hub << QString("SigLabelText(%1,%2)").arg(i).arg(v); });
    }

    void init()
    {
        SimulationControl::reset();
        SimulationControl::setTimings(0, 5);
        ResetGlobals();
        mainPageActive = 1;
        FirmwareRegistry::RemoveUpdateFailInfo();
        upgradeImageList.clear();
        bin = new QTemporaryDir;
        FirmwareImageSearch::SetBinFolder(bin->path());
        PostMsg::ClearFailedConnections();
        page = new FormSetting;
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
        // Ticks come from the test alone.
        page->dongleCheckTimer->setInterval(3600 * 1000);
        page->mouseCheckTimer->setInterval(3600 * 1000);
        page->resize(883, 630);
        page->show();
        hub.clear();
    }

    void cleanup()
    {
        delete page;
        page = nullptr;
        if (repairDialog)
            repairDialog->hide();
        FirmwareImageSearch::SetBinFolder(QString());
        delete bin;
        bin = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle(), 10000);
        settle();
    }

    void formPerLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("versionX");
        QTest::addColumn<int>("company");
        QTest::addColumn<int>("web");
        QTest::newRow("English") << 0 << 215 << 0 << 3;
        QTest::newRow("Simplified Chinese") << 1 << 150 << 1 << 2;
        QTest::newRow("Traditional Chinese") << 2 << 150 << 1 << 2;
        QTest::newRow("index 3 places its own row") << 3 << 350 << 0 << 3;
        QTest::newRow("an index without texts") << 9 << 235 << 0 << 3;
    }
    void formPerLanguage()
    {
        QFETCH(int, language);
        QFETCH(int, versionX);
        QFETCH(int, company);
        QFETCH(int, web);
        languageIndex = qBound(0, language, 2);
        emit PostMsg::Instance()->SigAllLanguage(language);

        QCOMPARE(child<QLabel>("label_5")->x(), versionX);
        QCOMPARE(child<QLabel>("label_7")->x(), versionX);
        QCOMPARE(child<QLabel>("label_7")->y(), 185);
        // Traditional Chinese names the company in traditional characters.
        const QString name
            = language == 2 ? CompanyNameTraditional.value(0) : CompanyInfo.value(0).value(company);
        QCOMPARE(child<QPushButton>("pushButton_4")->text(), name);
        QCOMPARE(child<QPushButton>("pushButton_3")->text(), CompanyInfo.value(0).value(web));
        QVERIFY(!name.isEmpty());
        QVERIFY(name != CompanyInfo.value(0).value(language == 2 ? 1 : -1));
        QCOMPARE(text("label"), languageText(LanguageTables::home, "Version", language) + "1.0.2.0");
        QCOMPARE(text("label_12"), child<QToolButton>("Reset")->text());
        QCOMPARE(updateButton()->text(), languageText(LanguageTables::update, "Upgrade", language));
        // The update marks and the long-range note wait for the update steps.
        for (const char *name : { "Receive_2", "toolButton_2", "toolButton_3" })
            QVERIFY2(!child<QWidget>(name)->isVisibleTo(page), name);
        QVERIFY(!child<QWidget>("NewLabel")->isVisibleTo(page));
        // Every text of the page has its key in the language files.
        if (language <= 2) {
            for (const char *name :
                { "label_2", "label_3", "label_4", "label_6", "label_8", "label_9", "label_10" })
                QVERIFY2(!text(name).isEmpty(), name);
            for (const char *name : { "pushButton", "pushButton_2" })
                QVERIFY2(!child<QPushButton>(name)->text().isEmpty(), name);
            QVERIFY(!page->newTipsText.isEmpty());
            QVERIFY(!page->errorText.isEmpty());
            QVERIFY(!child<QToolButton>("Reset")->text().isEmpty());
            const QString folder = AppDir() + "/../screenshots";
            QDir().mkpath(folder);
            emit PostMsg::Instance()->SigLanguageSameB(language);
            emit PostMsg::Instance()->SigLabelTextB("v1.02", "true");
            emit PostMsg::Instance()->SigLabelText(1, "v1.05");
            // On the dark ground of the configuration window.
            QWidget ground;
            ground.setStyleSheet("background-color: rgb(22, 25, 33);");
            ground.resize(page->size());
            QPixmap shot = ground.grab();
            page->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
            QVERIFY(shot.save(folder + QStringLiteral("/settings-%1.png").arg(language)));
        }
        // A language chosen elsewhere moves the combo without announcing it again.
        QSignalSpy activated(child<QComboBox>("comboBox"), SIGNAL(currentIndexChanged(int)));
        emit PostMsg::Instance()->SigLanguageSameB(2);
        QCOMPARE(child<QComboBox>("comboBox")->currentIndex(), 2);
        QCOMPARE(activated.count(), 0);
    }

    // The company block with a labels file that holds no or a short company record.
    void companyBlockOfAShortLabelsFile()
    {
        const QList<QStringList> kept = CompanyInfo;
        const QStringList keptTraditional = CompanyNameTraditional;
        CompanyInfo = { { "Only a name" } };
        CompanyNameTraditional.clear();
        emit PostMsg::Instance()->SigAllLanguage(2);
        QCOMPARE(child<QPushButton>("pushButton_4")->text(), QString());
        emit PostMsg::Instance()->SigAllLanguage(1);
        QCOMPARE(child<QPushButton>("pushButton_4")->text(), QString());
        emit PostMsg::Instance()->SigAllLanguage(0);
        QCOMPARE(child<QPushButton>("pushButton_4")->text(), QString("Only a name"));
        QCOMPARE(child<QPushButton>("pushButton_3")->text(), QString());
        CompanyInfo.clear();
        emit PostMsg::Instance()->SigAllLanguage(0);
        QCOMPARE(child<QPushButton>("pushButton_3")->text(), QString());
        CompanyInfo = kept;
        CompanyNameTraditional = keptTraditional;
    }

    void autoStartBox_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checked");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("2") << "2" << false;
    }
    void autoStartBox()
    {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        MacroIni::Instance()->WriteValue("AutoStart", "Enable", stored);
        FormSetting other;
        QCOMPARE(child<QCheckBox>("checkBox", &other)->isChecked(), checked);
    }

    void check_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<int>("bootReceivers"); // class-4 receivers of Drive1 in boot mode
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("message"); // language key of the dialog's message, "" none
        QTest::addColumn<int>("plan");
        QTest::addColumn<int>("receiverClass");
        QTest::addColumn<QString>("receiverModelKey"); // the update's receiver model
        QTest::addColumn<bool>("searched"); // an image search ran

        const QStringList both { "M", "R8" };
        QTest::newRow("two: kind 5, both newer")
            << QStringList { "W4", "R4/5" } << "" << both << 0 << true << "" << 2 << 8 << "D8M" << true;
        QTest::newRow("two: receiver first, kind 1, one image")
            << QStringList { "R4/1", "W4" } << "" << QStringList { "R4" } << 0 << true << "" << 1 << 4
            << "D4M" << true;
        QTest::newRow("two: kind 0 is class 1") << QStringList { "W4", "R4/0" } << "" << QStringList { "R1" }
                                                << 0 << true << "" << 1 << 1 << "DM" << true;
        QTest::newRow("two: kind 4 is class 2, only the mouse newer")
            << QStringList { "W4", "R4/4" } << "" << QStringList { "M" } << 0 << true << "" << 1 << 2 << "D2M"
            << true;
        QTest::newRow("two: kind 3 has no class") << QStringList { "W4", "R4/3" } << "" << both << 0 << false
                                                  << "NoRecieve" << 0 << 0 << "" << false;
        QTest::newRow("two: MIDs differ, no file read") << QStringList { "W4", "R7/1" } << "" << both << 0
                                                        << false << "NoRecieve" << 0 << 0 << "" << false;
        QTest::newRow("two: nothing wired")
            << QStringList { "R4/1", "R4/5" } << "" << both << 0 << false << "NoUSB" << 0 << 0 << "" << false;
        QTest::newRow("two: both at the running versions")
            << QStringList { "W4", "R4/1" } << "" << QStringList { "M", "R4" } << 0 << false << "newTips" << 0
            << 4 << "D4M" << true;
        QTest::newRow("none") << QStringList {} << "" << both << 0 << false << "Error" << 0 << 0 << ""
                              << false;
        QTest::newRow("many: two receivers") << QStringList { "W4", "R4/1", "R4/5" } << "" << both << 0
                                             << false << "MultiDongle" << 0 << 0 << "" << false;
        QTest::newRow("many: two wired") << QStringList { "W4", "W4", "R4/1" } << "" << both << 0 << false
                                         << "MultiMouse" << 0 << 0 << "" << false;
        QTest::newRow("one wired, no record")
            << QStringList { "W4" } << "" << both << 0 << false << "NoRecieve" << 0 << 0 << "" << false;
        QTest::newRow("one receiver, no record")
            << QStringList { "R4/1" } << "" << both << 0 << false << "NoUSB" << 0 << 0 << "" << false;
        QTest::newRow("record of three parts") << QStringList { "W4" } << "211,4,23" << both << 1 << false
                                               << "NoRecieve" << 0 << 0 << "" << false;
        QTest::newRow("receiver repair, mouse image too")
            << QStringList { "W4" } << "211,4,23,4" << QStringList { "M", "R4" } << 1 << true << "" << 2 << 4
            << "" << true;
        QTest::newRow("receiver repair alone") << QStringList { "W4" } << "211,4,23,4" << QStringList { "R4" }
                                               << 1 << true << "" << 1 << 4 << "" << true;
        QTest::newRow("receiver repair, two in boot mode")
            << QStringList { "W4" } << "211,4,23,4" << QStringList { "R4" } << 2 << false << "SameDevice" << 0
            << 4 << "" << true;
        QTest::newRow("receiver repair, none in boot mode")
            << QStringList { "W4" } << "211,4,23,4" << QStringList { "R4" } << 0 << false << "NoDevice" << 0
            << 4 << "" << true;
        QTest::newRow("receiver repair without its image")
            << QStringList { "W4" } << "211,4,23,4" << QStringList { "M" } << 1 << false << "Error" << 0 << 4
            << "" << true;
        QTest::newRow("mouse record, wired mouse") << QStringList { "W4" } << "210,4,23,4" << both << 0
                                                   << false << "NoRecieve" << 0 << 0 << "" << false;
        QTest::newRow("receiver record of another CID")
            << QStringList { "W4" } << "211,4,9,4" << both << 1 << false << "Error" << 0 << 4 << "" << false;
        QTest::newRow("record of another type")
            << QStringList { "W4" } << "212,4,23,4" << both << 1 << false << "Error" << 0 << 0 << "" << false;
    }
    void check()
    {
        QFETCH(QStringList, devices);
        QFETCH(QString, record);
        QFETCH(QStringList, images);
        QFETCH(int, bootReceivers);
        QFETCH(bool, result);
        QFETCH(QString, message);
        QFETCH(int, plan);
        QFETCH(int, receiverClass);
        QFETCH(QString, receiverModelKey);
        QFETCH(bool, searched);

        writeImages(images);
        for (int i = 0; i < bootReceivers; ++i)
            SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, 211);
        if (!record.isEmpty()) {
            auto registry = openFirmwareRegistry();
            registry->setValue("UpdateFailInfo", record);
        }
        for (const QString &d : devices)
            workerDeviceList << listed(d);
        currentDevice = workerDeviceList.value(0, listed("W4"));
        currentDevice.driveIndex = 0;
        configCid = Cid;
        if (message == "newTips")
            setLabels("v1.10", "v1.20");
        else
            setLabels("v1.00", "v1.00");
        upgradePlan = 0;
        upgradeImageList = { "untouched" };
        SimulationControl::resetCallCounts();
        repairDialog->ResetUi();

        QCOMPARE(page->ChechIsUpDate(), result);
        QCOMPARE(dialogMessage(),
            message.isEmpty()          ? QString()
                : message == "newTips" ? page->newTipsText
                                       : homeText(qPrintable(message)));
        QCOMPARE(upgradePlan, plan);
        QCOMPARE(::receiverClass, receiverClass);
        if (!receiverModelKey.isEmpty())
            QCOMPARE(page->receiverModel, drive1(qPrintable(receiverModelKey)));
        QCOMPARE(upgradeImageList != QList<QByteArray> { "untouched" }, searched);
        QCOMPARE(page->receiverNoImage, message == "newTips");
        // The boot-mode query needs the failed device's image.
        if (message == "Error" && searched)
            QCOMPARE(SimulationControl::callCount("UsbUpgradeC_FindBootDevices"), 0);
        // The check never changes the record.
        if (record.split(',').size() == 4)
            QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), record);
    }

    // Versions and marks of the opened device, on the page and on the home page.
    void setVer_data()
    {
        QTest::addColumn<QString>("opened"); // "W" wired mouse, "R" receiver, "off" offline receiver
        QTest::addColumn<QStringList>("neighbours");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QString>("receiverVersion");
        QTest::addColumn<QString>("mouseVersion");
        QTest::addColumn<bool>("mouseMark");
        QTest::addColumn<bool>("receiverMark");

        QTest::newRow("receiver, both newer") << "R" << QStringList {} << QStringList { "M", "R4" } << "v1.02"
                                              << "v1.05" << true << true;
        QTest::newRow("receiver, nothing newer") << "R" << QStringList {} << QStringList {} << "v1.02"
                                                 << "v1.05" << false << false;
        QTest::newRow("wired mouse with its receiver")
            << "W" << QStringList { "R4/1" } << QStringList { "R4" } << "v1.02"
            << "v1.05" << false << true;
        QTest::newRow("wired mouse with two more devices")
            << "W" << QStringList { "R4/1", "R4/5" } << QStringList { "M" } << ""
            << "v1.05" << true << false;
        QTest::newRow("offline: no mouse version, no mouse update")
            << "off" << QStringList {} << QStringList { "M" } << "v1.02"
            << "" << false << false;
    }
    void setVer()
    {
        QFETCH(QString, opened);
        QFETCH(QStringList, neighbours);
        QFETCH(QStringList, images);
        QFETCH(QString, receiverVersion);
        QFETCH(QString, mouseVersion);
        QFETCH(bool, mouseMark);
        QFETCH(bool, receiverMark);

        PreVier home;
        writeImages(images);
        currentDevice = listed(opened == "W" ? "W4" : "R4/1");
        currentDevice.online = opened != "off";
        currentDevice.driveIndex = 0;
        workerDeviceList = { currentDevice };
        for (const QString &n : neighbours)
            workerDeviceList << listed(n);
        hub.clear();

        emit PostMsg::Instance()->SigSetver(0);
        QCOMPARE(text("label_5"), receiverVersion);
        QCOMPARE(text("label_7"), mouseVersion);
        QCOMPARE(hub.filter("SigAdd"),
            (QStringList { QString("SigAddUpdate(0,%1)").arg(mouseMark ? "true" : "false"),
                QString("SigAddUpdate(1,%1)").arg(receiverMark ? "true" : "false"),
                "SigAddVer(1," + receiverVersion + ")", "SigAddVer(0," + mouseVersion + ")" }));
        QCOMPARE(child<QLabel>("DongleValue", &home)->text(), receiverVersion);
        QCOMPARE(child<QLabel>("MouseValue", &home)->text(), mouseVersion);
        QCOMPARE(child<QWidget>("MouseUp", &home)->isVisibleTo(&home), mouseMark);
        QCOMPARE(child<QWidget>("DongleUp", &home)->isVisibleTo(&home), receiverMark);
        // The update button got its look and can be clicked from now on.
        QVERIFY(updateButton()->isVisibleTo(page));
        const bool waiting = updateButton()->styleSheet().contains("WaitUpdate.png");
        QCOMPARE(waiting, mouseMark || receiverMark);
        // Another update opens the repair dialog at once; none closes it.
        QCOMPARE(repairDialog->isVisible(), mouseMark || receiverMark);

        emit PostMsg::Instance()->SigSetver(4);
        QCOMPARE(updateButton()->text(), page->upgradeText);
        QVERIFY(updateButton()->isVisibleTo(page));
        hub.clear();
        emit PostMsg::Instance()->SigSetver(6);
        QCOMPARE(text("label_5"), QString());
        QCOMPARE(text("label_7"), QString());
        QCOMPARE(hub, (QStringList { "SigAddVer(1,)", "SigAddVer(0,)" }));
        QCOMPARE(child<QLabel>("MouseValue", &home)->text(), QString());
    }

    void labelTextSlots()
    {
        hub.clear();
        emit PostMsg::Instance()->SigLabelTextB("v1.07", "TRUE");
        QCOMPARE(text("label_5"), QString("v1.07"));
        QVERIFY(updateButton()->isVisibleTo(page));
        QVERIFY(updateButton()->styleSheet().contains("Confirm.png"));
        emit PostMsg::Instance()->SigLabelTextB("v1.08", "true");
        QVERIFY(updateButton()->styleSheet().contains("WaitUpdate.png"));
        QCOMPARE(hub,
            (QStringList { "SigAddVer(1,v1.07)", "SigAddUpdate(1,false)", "SigAddVer(1,v1.08)",
                "SigAddUpdate(1,true)" }));
        emit PostMsg::Instance()->SigLabelText(2, "v9.99");
        QCOMPARE(text("label_7"), QString());
        emit PostMsg::Instance()->SigLabelText(1, "v1.30");
        QCOMPARE(text("label_7"), QString("v1.30"));
        QCOMPARE(currentDevice.mouseVersion, QString("v1.30"));
        emit PostMsg::Instance()->SigSetNewVer();
        QCOMPARE(updateButton()->text(), page->newTipsText);
    }

    // Up to date: the button says so, and clicks do nothing until the versions are shown again.
    void upToDateButtonDoesNothing()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        setLabels("v1.10", "v1.20");
        emit PostMsg::Instance()->SigLabelTextB("v1.10", "false");
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        QVERIFY(!repairDialog->isVisible());
        QCOMPARE(updateButton()->text(), page->newTipsText);
        upgradeImageList = { "untouched" };
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        QCOMPARE(upgradeImageList, QList<QByteArray> { "untouched" });
        emit PostMsg::Instance()->SigSetver(4);
        setLabels("v1.00", "v1.00");
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        QVERIFY(repairDialog->isVisible());
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
    }

    void clickDuringARunChangesNothing()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigLabelTextB("v1.00", "true");
        settingsUpgradeRunning = true;
        upgradeImageList = { "flashing" };
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        emit PostMsg::Instance()->SigCheckUpdate();
        emit PostMsg::Instance()->SigUpdateFrame(true);
        QCOMPARE(upgradeImageList, QList<QByteArray> { "flashing" });
        QVERIFY(!repairDialog->isVisible());
        QCOMPARE(updateButton()->text(), page->upgradeText);
        // The dialog's start does nothing either.
        emit PostMsg::Instance()->SigUpdateStart();
        QVERIFY(!page->dongleCheckTimer->isActive());
        QVERIFY(!page->mouseCheckTimer->isActive());
    }

    // The whole update: receiver, then mouse, on the simulated devices.
    void receiverThenMouse()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        QCOMPARE(text("label_5"), QString("v1.02"));
        QCOMPARE(text("label_7"), QString("v1.05"));
        QVERIFY(repairDialog->isVisible());
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
        QCOMPARE(upgradePlan, 2);
        // Centred over the page, shifted up and left.
        const QPoint corner = page->mapToGlobal(QPoint(0, 0));
        QCOMPARE(repairDialog->pos(),
            QPoint(corner.x() + (page->width() - repairDialog->width()) / 2 - 75,
                corner.y() + (page->height() - repairDialog->height()) / 2 - 65));

        hub.clear();
        QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
        QVERIFY(settingsUpgradeRunning);
        QVERIFY(!upgradeIdle);
        QVERIFY(page->dongleCheckTimer->isActive());
        QVERIFY(!page->mouseCheckTimer->isActive());

        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        QCOMPARE(receiverUpgradeState, int(UpgradeDone));
        // Escape cannot take the dialog away while the run goes on.
        QVERIFY(QMetaObject::invokeMethod(repairDialog, "reject"));
        QVERIFY(repairDialog->isVisible());
        tick(page->dongleCheckTimer); // step 4: the receiver's end chains the mouse
        QVERIFY(!page->dongleCheckTimer->isActive());
        QVERIFY(page->mouseCheckTimer->isActive());
        QVERIFY(settingsUpgradeRunning);
        QVERIFY(!upgradeIdle);

        tickThroughFlash(page->mouseCheckTimer, &mouseUpgradeState);
        QCOMPARE(mouseUpgradeState, int(UpgradeDone));
        tick(page->mouseCheckTimer);
        QVERIFY(!page->dongleCheckTimer->isActive());
        QVERIFY(!page->mouseCheckTimer->isActive());
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(upgradeIdle);

        QStringList progress;
        for (int p = 0; p <= 100; p += 10)
            progress << QString("SigProgress(%1,0)").arg(p / 2);
        for (int p = 0; p <= 100; p += 10)
            progress << QString("SigProgress(%1,0)").arg(p / 2 + 50);
        progress << "SigProgress(0,2)";
        QCOMPARE(hub.filter("SigProgress"), progress);
        QCOMPARE(text("label_5"), QString("v1.10"));
        QCOMPARE(text("label_7"), QString("v1.20"));
        QCOMPARE(child<QProgressBar>("progressBar_2", repairDialog)->value(), 100);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(0), QString("v1.20"));
        QVERIFY(!mouseUpdateAvailable);
        QVERIFY(!receiverUpdateAvailable);
        // The devices run the new firmware.
        int word = 0;
        QVERIFY(UsbFinderC_GetSlaveVersion(workerDeviceList.at(1).path.toUtf8().constData(), &word));
        QCOMPARE(word, 0x0110);
        // The dialog can be closed now.
        QVERIFY(QMetaObject::invokeMethod(repairDialog, "reject"));
        QVERIFY(!repairDialog->isVisible());
    }

    // The library may finish before the next tick: the end is not lost.
    void flashEndingBeforeTheNextTick()
    {
        openWiredMouseWithReceiver();
        writeImages({ "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        SimulationControl::setTimings(0, 0);
        emit PostMsg::Instance()->SigUpdateStart();
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        QTRY_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle(), 5000);
        settle();
        QCOMPARE(receiverUpgradeState, int(UpgradeDone));
        QCOMPARE(text("label_5"), QString("v1.10"));
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        QCOMPARE(page->upgradeStep, 4);
        tick(page->dongleCheckTimer);
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(!page->dongleCheckTimer->isActive());
    }

    void receiverFailureStartsNoMouseRun_data()
    {
        QTest::addColumn<int>("mouseRepair");
        QTest::newRow("update") << 0;
        QTest::newRow("repair of a failed mouse") << 1;
    }
    void receiverFailureStartsNoMouseRun()
    {
        QFETCH(int, mouseRepair);
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        page->mouseRepair = mouseRepair;
        page->repairReceiverModel = drive1("D4M");
        SimulationControl::setUpgradeFailsAt(30);
        hub.clear();
        emit PostMsg::Instance()->SigUpdateStart();
        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        QCOMPARE(receiverUpgradeState, int(UpgradeFailed));
        tick(page->dongleCheckTimer);
        QVERIFY(!page->mouseCheckTimer->isActive());
        QVERIFY(!page->dongleCheckTimer->isActive());
        QCOMPARE(mouseUpgradeState, int(UpgradeNotStarted));
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(upgradeIdle);
        QCOMPARE(hub.filter("SigProgress").last(), QString("SigProgress(0,1)"));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString("211,4,23,4"));
        QCOMPARE(dialogMessage(), languageText(LanguageTables::update, "DialogUpgradeFail"));
    }

    // The library refuses the start (the receiver went away): failed, and nothing
    // recorded, even when the library answers the refused start late.
    void refusedStartEndsAsFailed()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        SimulationControl::unplug(workerDeviceList.at(1).path.toUtf8());
        hub.clear();
        emit PostMsg::Instance()->SigUpdateStart();
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        QCOMPARE(receiverUpgradeState, int(UpgradeFailed));
        QCOMPARE(page->upgradeStep, 4);
        QCOMPARE(hub.filter("SigProgress"), QStringList { "SigProgress(0,1)" });
        // The library's late answer to the refused start.
        QTRY_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle(), 5000);
        settle();
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
        tick(page->dongleCheckTimer);
        QVERIFY(!page->dongleCheckTimer->isActive());
        QVERIFY(!page->mouseCheckTimer->isActive());
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(upgradeIdle);
        QTRY_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle(), 5000);
        settle();
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
        QCOMPARE(hub.filter("SigProgress"), QStringList { "SigProgress(0,1)" });
    }

    void runPastItsTimeOutEndsAsFailed()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        // A flash that never says another word.
        SimulationControl::setTimings(0, 3600 * 1000);
        hub.clear();
        emit PostMsg::Instance()->SigUpdateStart();
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        QCOMPARE(page->upgradeStep, 3);
        QTRY_VERIFY_WITH_TIMEOUT(hub.contains("SigProgress(0,0)"), 5000);
        Clock::advance(UpgradeStallTimeoutMs - 1000);
        QTest::qWait(300);
        QCOMPARE(receiverUpgradeState, int(UpgradeFlashing));
        Clock::advance(1001);
        QTRY_COMPARE_WITH_TIMEOUT(receiverUpgradeState, int(UpgradeFailed), 5000);
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        QVERIFY(!page->dongleCheckTimer->isActive());
        QVERIFY(!page->mouseCheckTimer->isActive());
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(upgradeIdle);
        QCOMPARE(hub.filter("SigProgress").last(), QString("SigProgress(0,1)"));
        // The device may be broken now: the record lets a repair find it.
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString("211,4,23,4"));
        SimulationControl::reset();
    }

    // An earlier mouse run left state 2; the receiver the chaining wants is missing.
    void missingReceiverAfterAMouseRunEndsTheChain()
    {
        openWiredMouseWithReceiver(false);
        workerDeviceList = { currentDevice };
        writeImages({ "R4" });
        mouseUpgradeState = UpgradeDone;
        receiverUpdateAvailable = true;
        SimulationControl::resetCallCounts();
        emit PostMsg::Instance()->SigContinue(0);
        QVERIFY(page->dongleCheckTimer->isActive());
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        QCOMPARE(receiverUpgradeState, int(UpgradeNotStarted));
        QCOMPARE(page->receiverWarningCode, 0); // chained: the notice instead of the mark
        QVERIFY(page->warningDialog->isVisible());
        page->warningDialog->hide();
        tick(page->dongleCheckTimer);
        QVERIFY(!page->dongleCheckTimer->isActive());
        QVERIFY(!page->mouseCheckTimer->isActive());
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(upgradeIdle);
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 0);
        // A user-started run begins afresh: the old mouse state chains nothing.
        emit PostMsg::Instance()->SigUpdateStart();
        QCOMPARE(mouseUpgradeState, int(UpgradeNotStarted));
    }

    // A receiver in boot mode whose model has no image in bin: failed, the record kept.
    void bootReceiverWithoutImageFails()
    {
        FirmwareRegistry::WriteUpdateFailInfo(211, 4, Cid, Mid);
        SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, 211);
        currentDevice = listed("W4");
        currentDevice.driveIndex = 0;
        workerDeviceList = { currentDevice };
        // The image was there for step 0 and is gone by step 1.
        writeImages({ "R4" });
        ::receiverClass = 4;
        hub.clear();
        emit PostMsg::Instance()->SigUpdateStart();
        tick(page->dongleCheckTimer);
        QCOMPARE(page->bootCountD4M, 1);
        QVERIFY(QFile::remove(bin->path() + "/R4.bin"));
        SimulationControl::resetCallCounts();
        tick(page->dongleCheckTimer);
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 0);
        QCOMPARE(receiverUpgradeState, int(UpgradeFailed));
        QCOMPARE(hub.filter("SigProgress"), QStringList { "SigProgress(0,1)" });
        tick(page->dongleCheckTimer);
        QVERIFY(!page->mouseCheckTimer->isActive());
        QVERIFY(!settingsUpgradeRunning);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString("211,4,23,4"));
    }

    // The device is pulled out when its flash is at 20 %: the run ends as failed with its
    // record, and once the device is back (in boot mode) the check offers the repair.
    void unplugMidFlashEndsAsFailure_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<QString>("record");
        QTest::newRow("receiver") << false << "211,4,23,4";
        QTest::newRow("mouse") << true << "210,4,23,4";
    }
    void unplugMidFlashEndsAsFailure()
    {
        QFETCH(bool, mouse);
        QFETCH(QString, record);
        openWiredMouseWithReceiver();
        writeImages({ mouse ? "M" : "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        const QByteArray target = (mouse ? currentDevice : workerDeviceList.at(1)).path.toUtf8();
        SimulationControl::setTimings(0, 150);
        connect(PostMsg::Instance(), &PostMsg::SigProgress, page, [target](int value, int phase) {
            if (phase == 0 && value == 20)
                SimulationControl::unplug(target);
        });
        QFile::remove(UpgradeProtocol::UpgradeLogPath());
        hub.clear();
        emit PostMsg::Instance()->SigUpdateStart();
        QTimer *timer = page->dongleCheckTimer;
        int *state = &receiverUpgradeState;
        if (mouse) {
            tick(timer); // no receiver image: step 4 chains the mouse run
            tick(timer);
            timer = page->mouseCheckTimer;
            state = &mouseUpgradeState;
        }
        tickThroughFlash(timer, state);
        QCOMPARE(*state, int(UpgradeFailed));
        tick(timer);
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(!page->dongleCheckTimer->isActive() && !page->mouseCheckTimer->isActive());
        const QStringList progress = hub.filter("SigProgress");
        QCOMPARE(progress.mid(0, 3),
            (QStringList { "SigProgress(0,0)", "SigProgress(10,0)", "SigProgress(20,0)" }));
        QVERIFY2(!progress.contains("SigProgress(100,0)"), qPrintable(progress.join(" ")));
        QVERIFY(!progress.contains("SigProgress(0,2)"));
        QCOMPARE(progress.last(), QString("SigProgress(0,1)"));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), record);
        QVERIFY(QFile::exists(UpgradeProtocol::UpgradeLogPath()));
        QCOMPARE(dialogMessage(), languageText(LanguageTables::update, "DialogUpgradeFail"));

        // Plugged in again, the device waits in boot mode; the other one is listed alone.
        QTRY_VERIFY(SimulationControl::libraryIdle());
        settle();
        QByteArray bootPath;
        for (const QByteArray &p : SimulationControl::devicePaths())
            if (p.startsWith(mouse ? "sim:boot210" : "sim:boot211"))
                bootPath = p;
        QVERIFY2(SimulationControl::plug(bootPath), bootPath.constData());
        workerDeviceList = { mouse ? workerDeviceList.at(1) : currentDevice };
        QVERIFY(page->ChechIsUpDate());
    }

    // A flash stands on its record from before the library starts, so that a power cut or
    // a crash in the middle still leaves the repair; the records go with the successes.
    void recordStandsWhileFlashing()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        QStringList records;
        connect(PostMsg::Instance(), &PostMsg::SigProgress, page, [&records](int value, int phase) {
            if (phase == 0)
                records << QString("%1 %2").arg(value).arg(FirmwareRegistry::ReadUpdateFailInfo());
        });
        emit PostMsg::Instance()->SigUpdateStart();
        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
        tick(page->dongleCheckTimer); // chains the mouse
        tickThroughFlash(page->mouseCheckTimer, &mouseUpgradeState);
        QCOMPARE(mouseUpgradeState, int(UpgradeDone));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
        QCOMPARE(records.size(), 22);
        QCOMPARE(records.first(), QString("0 211,4,23,4"));
        QCOMPARE(records.at(10), QString("50 211,4,23,4"));
        QCOMPARE(records.at(11), QString("50 210,4,23,4"));
        QCOMPARE(records.last(), QString("100 210,4,23,4"));
    }

    // Only one device may take a run's image: two found, nothing is flashed.
    void twoDevicesDoNotFlash_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<QStringList>("listedDevices");
        QTest::addColumn<int>("bootReceivers");
        QTest::newRow("mouse run, two mice on the cable") << true << QStringList { "W4", "W4" } << 0;
        QTest::newRow("receiver run, two in boot mode") << false << QStringList { "W4" } << 2;
        QTest::newRow("receiver run, one in boot mode, one listed")
            << false << QStringList { "W4", "R4/1" } << 1;
    }
    void twoDevicesDoNotFlash()
    {
        QFETCH(bool, mouse);
        QFETCH(QStringList, listedDevices);
        QFETCH(int, bootReceivers);
        writeImages({ "M", "R4" });
        for (int i = 0; i < bootReceivers; ++i)
            SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, 211);
        for (const QString &d : listedDevices)
            workerDeviceList << listed(d);
        currentDevice = workerDeviceList.first();
        currentDevice.driveIndex = 0;
        ::receiverClass = 4;
        setLabels("v1.00", "v1.00");
        SimulationControl::resetCallCounts();
        if (mouse) {
            page->on_Mouse_clicked();
        } else {
            // As the repair check leaves a receiver run.
            page->repairReceiverModel = drive1("D4M");
            page->on_Start();
        }
        QTimer *timer = mouse ? page->mouseCheckTimer : page->dongleCheckTimer;
        tick(timer);
        QCOMPARE(page->upgradeStep, 1);
        tick(timer);
        QCOMPARE(page->upgradeStep, 4);
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 0);
        QCOMPARE(mouse ? mouseUpgradeState : receiverUpgradeState, int(UpgradeNotStarted));
        QCOMPARE(mouse ? page->mouseWarningCode : page->receiverWarningCode, 2);
        QVERIFY(child<QWidget>(mouse ? "toolButton_3" : "toolButton_2")->isVisibleTo(page));
        tick(timer);
        QVERIFY(!settingsUpgradeRunning);
    }

    // The chaining takes the receiver's end as done only after a success or when it had
    // no image: a failed receiver (state 3) starts no mouse run.
    void continueAfterTheReceiverRun_data()
    {
        QTest::addColumn<int>("receiverState");
        QTest::addColumn<bool>("chains");
        QTest::newRow("failed") << int(UpgradeFailed) << false;
        QTest::newRow("done") << int(UpgradeDone) << true;
        QTest::newRow("no image") << int(UpgradeNoImage) << true;
    }
    void continueAfterTheReceiverRun()
    {
        QFETCH(int, receiverState);
        QFETCH(bool, chains);
        openWiredMouseWithReceiver();
        writeImages({ "M" });
        receiverUpgradeState = receiverState;
        mouseUpdateAvailable = true;
        emit PostMsg::Instance()->SigContinue(0);
        QCOMPARE(page->mouseCheckTimer->isActive(), chains);
        QCOMPARE(settingsUpgradeRunning, chains);
    }

    // A receiver of class 2, 4 or 8 in normal mode is compared by the version it reports
    // (the simulated one runs v1.02), not by the version label.
    void receiverReportsItsOwnVersion_data()
    {
        QTest::addColumn<quint32>("imageVersion");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("flashes");
        QTest::newRow("label at the image's version, receiver older") << 0x0110u << "v1.10" << true;
        QTest::newRow("label older, receiver at the image's version") << 0x0102u << "v1.00" << false;
    }
    void receiverReportsItsOwnVersion()
    {
        QFETCH(quint32, imageVersion);
        QFETCH(QString, label);
        QFETCH(bool, flashes);
        openWiredMouseWithReceiver();
        writeFirmwareFile(
            bin->path(), "R4.bin", makeFirmwareImage(211, Cid, Mid, drive1("D4M").toLatin1(), imageVersion));
        setLabels(label, "v1.05");
        SimulationControl::resetCallCounts();
        page->on_Receive_clicked();
        QCOMPARE(::receiverClass, 4);
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), flashes ? 1 : 0);
        QCOMPARE(receiverUpgradeState, int(flashes ? UpgradeFlashing : UpgradeNoImage));
    }

    // The watchdog counts silence, not length: a flash that takes far longer than the
    // watchdog's limit but reports progress all along ends as a success.
    void longFlashWithProgressKeepsRunning()
    {
        openWiredMouseWithReceiver();
        writeImages({ "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        // Longer than the watchdog's poll between two messages.
        SimulationControl::setTimings(0, 300);
        connect(PostMsg::Instance(), &PostMsg::SigProgress, page, [](int, int phase) {
            if (phase == 0)
                Clock::advance(UpgradeStallTimeoutMs - 1000);
        });
        emit PostMsg::Instance()->SigUpdateStart();
        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        QCOMPARE(receiverUpgradeState, int(UpgradeDone));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
    }

    // After a failed receiver the repair check offers both images, and the receiver's
    // success chains the mouse without the version display having run in between.
    void receiverRepairChainsTheMouse()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        SimulationControl::setUpgradeFailsAt(30);
        emit PostMsg::Instance()->SigUpdateStart();
        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        QCOMPARE(receiverUpgradeState, int(UpgradeFailed));
        tick(page->dongleCheckTimer);
        QVERIFY(!settingsUpgradeRunning);

        // The receiver now waits in boot mode; the mouse is listed alone.
        QTRY_VERIFY(SimulationControl::libraryIdle());
        settle();
        workerDeviceList = { currentDevice };
        repairDialog->ResetUi();
        QVERIFY(page->ChechIsUpDate());
        QCOMPARE(upgradePlan, 2);
        emit PostMsg::Instance()->SigUpdateStart();
        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        QCOMPARE(receiverUpgradeState, int(UpgradeDone));
        tick(page->dongleCheckTimer);
        QVERIFY2(page->mouseCheckTimer->isActive(), "the mouse image was not chained");
        tickThroughFlash(page->mouseCheckTimer, &mouseUpgradeState);
        QCOMPARE(mouseUpgradeState, int(UpgradeDone));
        tick(page->mouseCheckTimer);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
    }

    // No device for a run started by the user: the warning mark and its code.
    void noDeviceShowsTheWarningMark()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M" });
        workerDeviceList = { listed("R4/1") };
        mouseUpdateAvailable = true;
        hub.clear();
        page->on_Mouse_clicked();
        QCOMPARE(hub.filter("SigProgress"), QStringList { "SigProgress(0,5)" });
        QVERIFY(!page->mouseCheckTimer->isActive());

        currentDevice = listed("R4/1");
        currentDevice.driveIndex = 0;
        page->on_Mouse_clicked();
        tick(page->mouseCheckTimer);
        tick(page->mouseCheckTimer);
        QCOMPARE(mouseUpgradeState, int(UpgradeNotStarted));
        QCOMPARE(page->mouseWarningCode, 1);
        QVERIFY(child<QWidget>("toolButton_3")->isVisibleTo(page));
        tick(page->mouseCheckTimer);
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(child<QWidget>("toolButton_3")->isVisibleTo(page));
        emit PostMsg::Instance()->SigSetver(4);
        QVERIFY(!child<QWidget>("toolButton_3")->isVisibleTo(page));
    }
};

QTEST_MAIN(TestFormSetting)
#include "tst_formsetting.moc"
