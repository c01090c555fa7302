/*
 * Builds one real Dialog inside a key-recording parent and drives it through PostMsg signals,
 * simulated clicks and key presses. Results are read back from the window's widgets, from the
 * signal recorder, from the cache file on disk and from the call counts of SimulationControl. The
 * window is built once in initTestCase and shared by the cases, as are globals such as
 * flashDataMap and the page flags, so a case meets whatever the one before it left behind. Before
 * each case init empties the recorder and returns to the home page. Signals that belong to the
 * device thread go through emitFromDeviceThread, because their blocking delivery needs a sender on
 * another thread than the pages.
 */
#include "DeviceRead.h"
#include "HubRecorder.h"
#include "ImageFixtures.h"
#include "ModalButler.h"

#include "core/devicelink/DeviceInfoFile.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Clock.h"
#include "hidusb/SimulationControl.h"
#include "widgets/dialogs/UpDataParam.h"
#include "widgets/shell/Dialog.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QMetaMethod>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace
{
// Object names of the buttons of which navigation() expects exactly one to be checked, and which
// recording switches off together. Advanced and FormSetting are page class names as well, so
// lookups ask for a QToolButton and not for the name alone.
const QStringList NavigationButtons { "PreButton", "ButtonMain", "SensorButton", "MacroButton",
    "LightsButton", "Advanced", "FormSetting" };

// Stands in for the top window: the configuration window's parent, recording the keys
// that reach it.
class TopWindowProbe : public QWidget
{
public:
    QList<int> keys;

protected:
    // Qt passes a key on to the parent widget only when the child ignores it, so an entry here
    // means the window let that key through. The base class is not called, and the event stays
    // accepted and goes no further.
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

// Notes the pages a configuration window's page stack gets while it is being built.
class ChildOrder : public QObject
{
public:
    // Plain pointers in order of arrival, owned by the stack they were added to.
    QList<QObject *> children;

protected:
    // Sits on the application, so it sees the events of all main-thread objects and has to pick
    // out the stack by its object name. ChildAdded can arrive while the child's constructor is
    // still running, when its meta-object would name a base class. That is why just the pointer is
    // kept and the class name is read later. Returning false lets every event go on to its target.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && watched->objectName() == "stackedWidgetDialog")
            children << static_cast<QChildEvent *>(event)->child();
        return false;
    }
};
} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. Moving a case can therefore change the state in
// which the next ones start.
class TestDialog : public QObject
{
    Q_OBJECT

    TopWindowProbe *top = nullptr;
    // Child of top, which deletes it.
    Dialog *window = nullptr;
    HubRecorder *hub = nullptr;
    // Copied from the event filter once the window is complete. The pointers hold as long as the
    // window does.
    QList<QObject *> createdChildren;

    // Both the type and the object name must match, otherwise the result is null. The callers use
    // it unchecked, so a renamed object in the window needs its name changed here too.
    template <typename T> T *find(const char *name) { return window->findChild<T *>(QLatin1String(name)); }
    QStackedWidget *stack() { return find<QStackedWidget>("stackedWidgetDialog"); }
    // Goes by the class name and not the index, so a row can name its page without knowing where
    // it is stacked.
    QString currentPage() { return QString::fromLatin1(stack()->currentWidget()->metaObject()->className()); }

private slots:
    void initTestCase()
    {
        Clock::setManual(true);
        // Emptied before the window is built, so the empty list checked in
        // pagesAreCreatedAndStackedInOrder speaks for the connections made from here on.
        PostMsg::ClearFailedConnections();
        ChildOrder order;
        // The page stack does not exist yet, so the filter can only be put on the application. It
        // has to be in place before the constructor runs, or the first pages would go unnoticed.
        qApp->installEventFilter(&order);
        top = new TopWindowProbe;
        window = new Dialog(top);
        qApp->removeEventFilter(&order);
        createdChildren = order.children;
        // The window is a child widget and shows only inside its parent. The parent gets the same
        // size so that nothing is cut off, and must be on screen because isVisible() is false
        // below a hidden ancestor.
        top->resize(window->size());
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        hub = new HubRecorder;
    }

    void cleanupTestCase() { delete top; }

    // The recorder is cleared before the click, so whatever the click emits is still in it when
    // the case starts. Cases that click their way to a starting point clear it again. The click
    // does nothing on a disabled button, so a case must leave navigation enabled.
    void init()
    {
        hub->clear();
        find<QToolButton>("PreButton")->click();
    }

    // Two orders are fixed here and they differ: Advanced is built second but stacked at index 5.
    // Qt calls the slots of a signal in the order they were connected, and the pages listed in
    // imageSignalsReachThePagesInOrder follow the building order. Reordering the construction
    // would reorder those deliveries.
    void pagesAreCreatedAndStackedInOrder()
    {
        const QStringList pages { "PreVier", "Buttoninterface", "Sensor", "Macro", "LampLight", "Advanced",
            "FormSetting" };
        QStringList created;
        // By now the constructors are finished and the meta-object gives the final class. The
        // filter drops other children of the stack, such as its layout. A page added twice would
        // be listed twice and fail the comparison.
        for (QObject *child : createdChildren) {
            const QString name = QString::fromLatin1(child->metaObject()->className());
            if (pages.contains(name))
                created << name;
        }
        QCOMPARE(created,
            (QStringList {
                "PreVier", "Advanced", "Buttoninterface", "LampLight", "Macro", "Sensor", "FormSetting" }));
        QStringList stacked;
        for (int i = 0; i < stack()->count(); ++i)
            stacked << QString::fromLatin1(stack()->widget(i)->metaObject()->className());
        QCOMPARE(stacked, pages);
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
    }

    // Has to run before the battery cases: 100% is the text before any level was sent, and they
    // overwrite it. Equal minimum and maximum sizes mean that the window cannot be resized.
    void startsBuiltAndOnTheHomePage()
    {
        QCOMPARE(window->objectName(), QStringLiteral("Dialog"));
        QCOMPARE(window->size(), QSize(1020, 700));
        QCOMPARE(window->minimumSize(), QSize(1020, 700));
        QCOMPARE(window->maximumSize(), QSize(1020, 700));
        QCOMPARE(currentPage(), QStringLiteral("PreVier"));
        QVERIFY(find<QToolButton>("PreButton")->isChecked());
        // isHidden() reads the widget's own flag, whereas isVisible() would also be false because
        // of a hidden ancestor.
        for (const char *hidden : { "label", "label_3" })
            QVERIFY2(find<QLabel>(hidden)->isHidden(), hidden);
        QVERIFY(find<QToolButton>("SetButton")->isHidden());
        QCOMPARE(find<QLabel>("label_2")->text(), QStringLiteral("100%"));
    }

    // The skin pictures each button names, normal / hover / checked-or-pressed.
    void buttonSkins_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("state"); // the third picture's pseudo-state
        QTest::addColumn<QStringList>("pictures");
        const QString checked = QStringLiteral("checked");
        const QString pressed = QStringLiteral("pressed");
        QTest::newRow("PreButton") << "PreButton" << checked
                                   << QStringList { "Pre.png", "PreHover.png", "PreHover.png" };
        QTest::newRow("ButtonMain") << "ButtonMain" << checked
                                    << QStringList { "Home.png", "HomeHover.png", "HomeChecked.png" };
        QTest::newRow("SensorButton") << "SensorButton" << checked
                                      << QStringList { "Sensor.png", "SensorHover.png", "SensorChecked.png" };
        QTest::newRow("MacroButton") << "MacroButton" << checked
                                     << QStringList { "Macro.png", "MacroHover.png", "MacroChecked.png" };
        QTest::newRow("LightsButton")
            << "LightsButton" << checked << QStringList { "Light.png", "LightHover.png", "LightChecked.png" };
        QTest::newRow("Advanced") << "Advanced" << checked
                                  << QStringList { "Advance.png", "AdvanceHover.png", "AdvanceHover.png" };
        QTest::newRow("FormSetting") << "FormSetting" << checked
                                     << QStringList { "Setting.png", "SettingHover.png", "SettingClick.png" };
        QTest::newRow("CloseButton") << "CloseButton" << pressed
                                     << QStringList { "Close.png", "CloseHover.png", "CloseClick.png" };
        QTest::newRow("MinButton") << "MinButton" << pressed
                                   << QStringList { "Min.png", "MinHover.png", "MinClick.png" };
        // Names the same three pictures as FormSetting, but the third one under pressed, since
        // this button is not one of those that stay checked.
        QTest::newRow("SetButton") << "SetButton" << pressed
                                   << QStringList { "Setting.png", "SettingHover.png", "SettingClick.png" };
        QTest::newRow("UpArrow") << "UpArrow" << pressed
                                 << QStringList { "PageChange.png", "PageChangeHover.png",
                                        "PageChangeClick.png" };
    }

    void buttonSkins()
    {
        QFETCH(QString, button);
        QFETCH(QString, state);
        QFETCH(QStringList, pictures);
        const QString sheet = window->findChild<QToolButton *>(button)->styleSheet();
        // The sheets carry absolute paths below the program's directory, so the expected ones are
        // built from there as well.
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/Picture/Dialog/");
        const QStringList parts { QStringLiteral("QToolButton{"), QStringLiteral("QToolButton:hover{"),
            QStringLiteral("QToolButton:") + state + QLatin1Char('{') };
        for (int i = 0; i < 3; ++i) {
            // Takes what follows the first match of the selector and cuts it at the next closing
            // brace. From "QToolButton{a}QToolButton:hover{b}" the first part gives "a" and the
            // second "b". The brace in each selector keeps the plain rule from matching the hover
            // one. A missing rule gives an empty text, which fails the check below.
            const QString rule = sheet.section(parts[i], 1).section('}', 0, 0);
            QVERIFY2(rule.contains("url(" + dir + pictures[i] + ")"), qPrintable(sheet));
            QVERIFY2(QFile::exists(dir + pictures[i]), qPrintable(pictures[i]));
        }
    }

    void pagesFillBeforeTheDeviceThreadGoesOn()
    {
        // The image copies from the device thread are delivered blocking: the pages have
        // filled themselves when the emit returns.
        lightPageRefreshed = sensorPageRefreshed = false;
        bool lightAfterEmit = false;
        bool sensorAfterEmit = false;
        const FlashDataMap image = patternImage(5, 11);
        QVERIFY(emitFromDeviceThread([&] {
            emit PostMsg::Instance()->SigUpDataLightLight(image);
            // Read on the sending thread directly after the emit. With a queued connection the
            // emit could return before the page had filled, and this would still be false.
            lightAfterEmit = lightPageRefreshed;
            emit PostMsg::Instance()->SigUpDataLightSensor(image);
            sensorAfterEmit = sensorPageRefreshed;
        }));
        QVERIFY(lightAfterEmit);
        QVERIFY(sensorAfterEmit);
    }

    // The receivers of each blocking image signal in delivery order, as ARCHITECTURE.md lists them.
    void imageSignalsReachThePagesInOrder()
    {
        const QStringList imageSignals { "SigUpDataLightUIButton", "SigUpDataLightLight",
            "SigUpDataLightSensor", "SigUpDataDPILed", "SigRGBValue", "SigForm", "SigFormReset" };
        QMap<QString, QStringList> reached;
        // Taken by value because the next line edits it. An entry of the form "SigForm(...) ->
        // Advanced::SlotForm(...)" loses its argument lists and is then split at the arrow into
        // the signal and its receiver.
        for (QString c : PostMsg::BlockingConnections()) {
            c.remove(QRegularExpression("\\([^)]*\\)"));
            const QString signal = c.section(" -> ", 0, 0);
            if (imageSignals.contains(signal))
                reached[signal] << c.section(" -> ", 1);
        }
        QMap<QString, QStringList> expected;
        expected["SigUpDataLightUIButton"] = QStringList { "Buttoninterface::SlotUpDataButtonUIButton" };
        expected["SigUpDataLightLight"] = QStringList { "LampLight::SlotUpDataLightUILight" };
        expected["SigUpDataLightSensor"]
            = QStringList { "Advanced::SlotUpDataSenSorUISensor", "Sensor::SlotUpDataSenSorUISensor" };
        expected["SigUpDataDPILed"] = QStringList { "LampLight::SlotUpDataDPILed" };
        expected["SigRGBValue"]
            = QStringList { "LampLight::SlotRGBValue", "FormSetting::SlotRGBValue", "LedInfo::SlotRGBValue" };
        expected["SigForm"]
            = QStringList { "Advanced::SlotForm", "LampLight::SlotForm", "FormSetting::SlotForm" };
        expected["SigFormReset"] = QStringList { "Advanced::SlotFormReset",
            "Buttoninterface::SlotFormResetButton", "LampLight::SlotFormResetLight", "Sensor::SlotFormReset",
            "FormSetting::SlotFormResetForm" };
        // Walks the wanted signals and not the map, so a signal without any blocking receiver
        // compares as an empty list and fails instead of being passed over.
        for (const QString &signal : imageSignals)
            QCOMPARE(reached.value(signal), expected.value(signal));
    }

    void onlyADeviceReadCountsAsRefreshed_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        // Device reads arrive from the library's thread, the other copies from the wait dialog.
        QTest::newRow("keys, device read") << "SigUpDataLightUIButton"
                                           << "key" << false << true;
        // A copy that must leave the flag alone takes two rows. Starting from set alone would also
        // pass if the copy set the flag, and starting from clear alone would also pass if it
        // cleared it.
        QTest::newRow("keys, other copy keeps set") << "SigUpDataButtonUIC"
                                                    << "key" << true << true;
        QTest::newRow("keys, other copy keeps clear") << "SigUpDataButtonUIC"
                                                      << "key" << false << false;
        QTest::newRow("sensor, device read") << "SigUpDataLightSensor"
                                             << "sensor" << false << true;
        QTest::newRow("sensor, other copy keeps set") << "SigUpDataSensorUIB"
                                                      << "sensor" << true << true;
        QTest::newRow("sensor, other copy keeps clear") << "SigUpDataSensorUIB"
                                                        << "sensor" << false << false;
        QTest::newRow("lighting, device read") << "SigUpDataLightLight"
                                               << "light" << false << true;
        // Lighting differs from the other two pages: its import drops the flag, so both starting
        // values end at false.
        QTest::newRow("lighting, import clears") << "SigUpDataLightUIA"
                                                 << "light" << true << false;
        QTest::newRow("lighting, import stays clear") << "SigUpDataLightUIA"
                                                      << "light" << false << false;
    }

    // What the wait dialog polls: a page counts as refreshed after a fill from a device
    // read only, and no page is left marked as filling.
    void onlyADeviceReadCountsAsRefreshed()
    {
        QFETCH(QString, signal);
        QFETCH(QString, page);
        QFETCH(bool, before);
        QFETCH(bool, after);
        // Any page text other than key and sensor means lighting, here and in the choice of the
        // loading flag below.
        auto *refreshed = page == "key" ? &keyPageRefreshed
            : page == "sensor"          ? &sensorPageRefreshed
                                        : &lightPageRefreshed;
        auto *loading = page == "key" ? &keyPageLoading
            : page == "sensor"        ? &sensorPageLoading
                                      : &lightPageLoading;
        *refreshed = before;
        // The key and sensor fills announce what they show; the flag is read while they do.
        bool loadingDuringFill = page == "light";
        // The fill runs on the main thread, where this object lives too, so the lambda is called
        // directly in the middle of the fill while the loading flag should be up. Neither probe
        // looks at the lighting flag, which is why loadingDuringFill already starts as true for
        // that page.
        QMetaObject::Connection probe = connect(PostMsg::Instance(), &PostMsg::SigDebunce, this,
            [&] { loadingDuringFill = loadingDuringFill || keyPageLoading; });
        QMetaObject::Connection probe2 = connect(PostMsg::Instance(), &PostMsg::SigAddReport, this,
            [&] { loadingDuringFill = loadingDuringFill || sensorPageLoading; });

        FlashDataMap image = patternImage(5, 11);
        image.reportRate = 0x01;
        image.debounceMs = 3; // a time the key page's list has, so its fill announces it
        // indexOfSignal needs the full signature, for example "SigUpDataLightLight(FlashDataMap)".
        // For an unknown name it returns -1, which gives an invalid method, so a misspelt row
        // stops at the check below instead of emitting nothing.
        const QByteArray name = signal.toLatin1() + "(FlashDataMap)";
        const QMetaMethod method = PostMsg::Instance()->metaObject()->method(
            PostMsg::Instance()->metaObject()->indexOfSignal(name.constData()));
        QVERIFY2(method.isValid(), name.constData());
        // The prefix picks the device reads; SigUpDataLightUIA shares it but is the import and is
        // sent from this thread. The device reads are delivered blocking, and a blocking
        // connection deadlocks when sender and receiver are on the same thread, so they have to
        // come from another one.
        if (signal.startsWith("SigUpDataLight") && signal != "SigUpDataLightUIA")
            QVERIFY(emitFromDeviceThread([&] {
                // DirectConnection makes the signal go out on the calling thread. Any other type
                // could move the emit to the thread PostMsg lives on.
                method.invoke(PostMsg::Instance(), Qt::DirectConnection, Q_ARG(FlashDataMap, image));
            }));
        else
            method.invoke(PostMsg::Instance(), Qt::DirectConnection, Q_ARG(FlashDataMap, image));
        // The probes refer to local variables and have to go before this function returns.
        disconnect(probe);
        disconnect(probe2);

        QCOMPARE(bool(*refreshed), after);
        // The flag was up during the fill and must be down after it.
        QVERIFY(!bool(*loading));
        QVERIFY(loadingDuringFill);
    }

    void navigation_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("background");
        // The trailing underscore is needed because signals is a Qt macro. Just two pages announce
        // themselves when opened, Buttoninterface and Advanced; the other rows expect an empty
        // list.
        QTest::addColumn<QStringList>("signals_");
        QTest::newRow("home") << "PreButton"
                              << "PreVier"
                              << "BackGround2.png" << QStringList();
        QTest::newRow("keys") << "ButtonMain"
                              << "Buttoninterface"
                              << "BackGround.png" << QStringList { "SigAddMacroButton()" };
        QTest::newRow("sensor") << "SensorButton"
                                << "Sensor"
                                << "BackGround.png" << QStringList();
        QTest::newRow("macro") << "MacroButton"
                               << "Macro"
                               << "BackGround.png" << QStringList();
        QTest::newRow("lighting") << "LightsButton"
                                  << "LampLight"
                                  << "BackGround.png" << QStringList();
        QTest::newRow("advanced") << "Advanced"
                                  << "Advanced"
                                  << "BackGround.png" << QStringList { "SigtVis(0)" };
        QTest::newRow("settings") << "FormSetting"
                                  << "FormSetting"
                                  << "BackGround.png" << QStringList();
    }

    void navigation()
    {
        QFETCH(QString, button);
        QFETCH(QString, page);
        QFETCH(QString, background);
        QFETCH(QStringList, signals_);
        find<QToolButton>("SensorButton")->click(); // start away from the home page
        // Drops what the click on the sensor button emitted. For the sensor row the click under
        // test then lands on the button that is already checked, which must stay checked and keep
        // its page.
        hub->clear();

        QTest::mouseClick(window->findChild<QToolButton *>(button), Qt::LeftButton);
        QCOMPARE(currentPage(), page);
        // Exactly one button may be checked: the clicked one must be, and each of the others must
        // not.
        for (const QString &name : NavigationButtons)
            QCOMPARE(window->findChild<QToolButton *>(name)->isChecked(), name == button);
        const QString picture = find<QFrame>("frame_2")->property("backgroundPicture").toString();
        QVERIFY2(picture.endsWith("/Picture/Dialog/" + background), qPrintable(picture));
        // Compares the whole list, so a missing signal, an extra one and a repeated one all fail.
        QCOMPARE(hub->only({ "SigAddMacroButton", "SigtVis" }), signals_);
    }

    void advancedPageIsLaidOutBeforeItShows()
    {
        // Stays -1 if SigtVis is never sent, which cannot be mistaken for a page index.
        int indexAtLayout = -1;
        auto hook = connect(
            PostMsg::Instance(), &PostMsg::SigtVis, this, [&] { indexAtLayout = stack()->currentIndex(); });
        QTest::mouseClick(find<QToolButton>("Advanced"), Qt::LeftButton);
        disconnect(hook);
        // Index 0 is the home page that init returned to, so the signal went out before the stack
        // switched. Index 5 afterwards is the place of Advanced in the stacking order.
        QCOMPARE(indexAtLayout, 0);
        QCOMPARE(stack()->currentIndex(), 5);
    }

    void batteryGauge_data()
    {
        QTest::addColumn<bool>("charging");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("asText");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<int>("bar");
        // 15 is the highest level tested with the red bar and 16 the lowest with the green one, so
        // these two rows pin the limit between the colours.
        QTest::newRow("15 with sign") << false << 15 << true << "15%"
                                      << "rgb(152, 43, 34)" << 15;
        // With asText false the label shows the bare number, without the percent sign.
        QTest::newRow("16 charging, bare") << true << 16 << false << "16"
                                           << "rgb(0, 255, 153)" << 16;
        QTest::newRow("empty") << false << 0 << true << "0%"
                               << "rgb(152, 43, 34)" << 0;
        // The level byte may say more than full: the text says it as sent, the bar is
        // full rather than still at the level before.
        QTest::newRow("above full") << false << 150 << true << "150%"
                                    << "rgb(0, 255, 153)" << 100;
        QTest::newRow("byte's top") << true << 255 << false << "255"
                                    << "rgb(0, 255, 153)" << 100;
        // The rows share one gauge, so their order counts. QProgressBar ignores a value outside
        // its range: without limiting, 150 would have left the bar at the 0 of the row before.
        // This row then shows that it comes down again from 100 to 15.
        QTest::newRow("15 after above full") << false << 15 << true << "15%"
                                             << "rgb(152, 43, 34)" << 15;
        QTest::newRow("full charging") << true << 100 << true << "100%"
                                       << "rgb(0, 255, 153)" << 100;
    }

    void batteryGauge()
    {
        QFETCH(bool, charging);
        QFETCH(int, level);
        QFETCH(bool, asText);
        QFETCH(QString, text);
        QFETCH(QString, chunk);
        QFETCH(int, bar);

        // Captured by value, so the device thread works on copies of the row's values.
        QVERIFY(emitFromDeviceThread([=] { emit PostMsg::Instance()->SigBattery(charging, level, asText); }));
        // This label stands for charging and has to disappear again when a later level arrives
        // without it.
        QCOMPARE(find<QLabel>("label")->isVisible(), charging);
        QCOMPARE(find<QProgressBar>("progressBar")->value(), bar);
        QCOMPARE(find<QLabel>("label_2")->text(), text);
        QVERIFY(find<QProgressBar>("progressBar")
                    ->styleSheet()
                    .contains("::chunk {background-color: " + chunk + ";}"));
    }

    // The link icon after an opening: the link only once the mouse has told its battery,
    // the device list's off-line mark while it has not (asleep) and the level is unknown.
    void connectionIcon_data()
    {
        QTest::addColumn<bool>("wired");
        QTest::addColumn<QList<int>>("levels"); // told after the opening
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("level");
        const QString offline = QStringLiteral("DialogChange/DisOnline.png");
        QTest::newRow("cable") << true << QList<int> { 80 } << "Dialog/OnLineUsb.png"
                               << "80%";
        QTest::newRow("wireless") << false << QList<int> { 80 } << "Dialog/OnLineWifi.png"
                                  << "80%";
        // Runs after rows that ended at 80%, so it passes only if a new opening forgets the level
        // known before.
        QTest::newRow("wireless, asleep") << false << QList<int>() << offline << "--";
        QTest::newRow("cable, not answered yet") << true << QList<int>() << offline << "--";
        // Another mouse paired to the receiver has told nothing yet.
        QTest::newRow("another mouse paired")
            << false << QList<int> { 80, NoBatteryLevel } << offline << "--";
        // 80 brings the link icon, NoBatteryLevel takes it back to the off-line mark and "--", and
        // 40 brings the link again with its own level. The state after the last one is what gets
        // compared.
        QTest::newRow("the other mouse answers")
            << false << QList<int> { 80, NoBatteryLevel, 40 } << "Dialog/OnLineWifi.png"
            << "40%";
    }

    void connectionIcon()
    {
        QFETCH(bool, wired);
        QFETCH(QList<int>, levels);
        QFETCH(QString, picture);
        QFETCH(QString, level);
        // These three signals make up the opening. The levels have to follow them, since the
        // opening itself puts the icon back to the off-line mark.
        emit PostMsg::Instance()->SigIsUsb(false, true);
        emit PostMsg::Instance()->SigSelectMouseInfo(DeviceAllInfo());
        emit PostMsg::Instance()->SigIsUsb(wired, true);
        for (int told : levels)
            QVERIFY(emitFromDeviceThread([=] { emit PostMsg::Instance()->SigBattery(false, told, true); }));
        const QString sheet = find<QLabel>("label_4")->styleSheet();
        QVERIFY2(sheet.endsWith("/Picture/" + picture + ");}"), qPrintable(sheet));
        // Cuts the path out between "url(" and the next closing bracket and makes sure that the
        // picture is really there.
        QVERIFY(QFile::exists(sheet.section("url(", 1).section(')', 0, 0)));
        QCOMPARE(find<QLabel>("label_2")->text(), level);
    }

    void recordingDisablesNavigationOnly()
    {
        // Returns the states in the order of the names, so one comparison covers the whole group.
        auto enabled = [this](const QStringList &names) {
            QVector<bool> states;
            for (const QString &name : names)
                states << window->findChild<QToolButton *>(name)->isEnabled();
            return states;
        };
        const QStringList others { "UpArrow", "MinButton", "CloseButton" };
        const QVector<bool> allOn(NavigationButtons.size(), true);
        const QVector<bool> allOff(NavigationButtons.size(), false);

        // 0 switches navigation off and 1 switches it on again. 2 changes nothing, which is tried
        // once from each state. The case ends with the buttons enabled, as init needs them.
        emit PostMsg::Instance()->SigStartRecord(0);
        QCOMPARE(enabled(NavigationButtons), allOff);
        QCOMPARE(enabled(others), (QVector<bool> { true, true, true }));
        emit PostMsg::Instance()->SigStartRecord(2);
        QCOMPARE(enabled(NavigationButtons), allOff);
        emit PostMsg::Instance()->SigStartRecord(1);
        QCOMPARE(enabled(NavigationButtons), allOn);
        emit PostMsg::Instance()->SigStartRecord(2);
        QCOMPARE(enabled(NavigationButtons), allOn);
    }

    void backArrowSavesTheCacheAndLeaves()
    {
        flashDataMap = patternImage(5, 11);
        deviceCacheNameRead = QStringLiteral("Device_CID17_MID01.bin");
        const QString cache = DeviceInfoFile::CachePath(deviceCacheNameRead);
        // A file left by an earlier run would make the existence check pass without a save.
        QFile::remove(cache);
        find<QToolButton>("LightsButton")->click();
        hub->clear();
        SimulationControl::resetCallCounts();
        // Runs inside the window's short wait, after the cache was saved and before the
        // device link ends.
        int statusCallsMidway = -1;
        // Still -1 after the click if the timer never fired during the window's wait, so that case
        // cannot pass as a zero count.
        int exitCallsMidway = -1;
        bool cacheMidway = false;
        QTimer::singleShot(0, this, [&] {
            statusCallsMidway = SimulationControl::callCount("UsbServer_SetPCDriverStatus");
            exitCallsMidway = SimulationControl::callCount("UsbServer_Exit");
            cacheMidway = QFile::exists(cache);
        });

        // Returns only after the handler's wait is over and the link has ended. By then the timer
        // has filled the midway values, which show one status call, no exit call and the cache
        // already written.
        QTest::mouseClick(find<QToolButton>("UpArrow"), Qt::LeftButton);

        QCOMPARE(statusCallsMidway, 1);
        QCOMPARE(exitCallsMidway, 0);
        QVERIFY(cacheMidway);
        QCOMPARE(SimulationControl::callCount("UsbServer_Exit"), 1);

        QFile file(cache);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The length 4 is given because the text starts with zero bytes, at which a plain
        // conversion would stop. The rest is the raw memory of flashDataMap, so a change to the
        // layout of that structure changes the file format too.
        QCOMPARE(file.readAll(),
            QByteArray("\x00\x00\x28\xD0", 4)
                + QByteArray(reinterpret_cast<const char *>(&flashDataMap), sizeof flashDataMap));
        // SigChangeSize is asked for but not expected: the arrow leaves the window without
        // minimising or closing it.
        QCOMPARE(hub->only({ "SigChangeMainDialog", "SigSetMacroPage", "SigChangeSize" }),
            (QStringList { "SigChangeMainDialog(0)", "SigSetMacroPage()" }));
        // LightsButton was clicked above, so it was the arrow that moved the check mark back to
        // the home button.
        QVERIFY(find<QToolButton>("PreButton")->isChecked());
        // The top window then sends the window back to its home page.
        emit PostMsg::Instance()->SigSecondPageChange();
        QCOMPARE(currentPage(), QStringLiteral("PreVier"));
    }

    void closeSavesTheCacheMinimiseDoesNot()
    {
        flashDataMap = patternImage(5, 11);
        deviceCacheNameRead = QStringLiteral("Device_CID17_MID03.bin");
        const QString cache = DeviceInfoFile::CachePath(deviceCacheNameRead);
        QFile::remove(cache);

        QTest::mouseClick(find<QToolButton>("MinButton"), Qt::LeftButton);
        QCOMPARE(hub->only({ "SigChangeSize" }), QStringList { "SigChangeSize(0)" });
        // Minimising must not write the cache. The file was removed above, so its absence proves
        // that.
        QVERIFY(!QFile::exists(cache));

        hub->clear();
        bool savedBeforeQuit = false;
        // Looks at the file at the moment the close signal goes out, so saving afterwards would be
        // too late. A missing file has size 0 and leaves the value false.
        auto hook = connect(PostMsg::Instance(), &PostMsg::SigChangeSize, this,
            [&] { savedBeforeQuit = QFile(cache).size() == 4 + qint64(sizeof flashDataMap); });
        QTest::mouseClick(find<QToolButton>("CloseButton"), Qt::LeftButton);
        disconnect(hook);
        QCOMPARE(hub->only({ "SigChangeSize" }), QStringList { "SigChangeSize(1)" });
        QVERIFY(savedBeforeQuit);
    }

    // F12 is held back like Escape. Space is the counter-check: it gets through, so the other two
    // are missing because the window kept them and not because keys never arrive.
    void escapeNeverReachesTheTopWindow()
    {
        top->keys.clear();
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_F12);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(top->keys, QList<int> { Qt::Key_Space });
    }

    void eachWaitIsTheKindAskedNow()
    {
        // A reset wait whose pages are filled closes quietly; the plain wait asked after
        // it is a plain wait again, which without data raises the offline notice at once.
        deviceDataReady = false;
        lightPageRefreshed = sensorPageRefreshed = keyPageRefreshed = true;
        QPoint placed;
        // Notes where the notice stands and restarts its timer with no delay, so that the wait is
        // over at once instead of taking its real time.
        auto runAtOnce = [&placed](QWidget *notice) {
            placed = notice->pos();
            notice->findChild<QTimer *>()->start(0);
        };
        ModalButler butler;
        butler.setAnswer("UpDataParam", runAtOnce);
        emit PostMsg::Instance()->SigUpDataParam(1);
        const QPoint corner = window->mapToGlobal(QPoint(0, 0));
        // Centred in the window and then raised by 20: (1020 - 300) / 2 = 360 and (700 - 140) / 2
        // - 20 = 260. The window's corner is mapped to screen coordinates first because the notice
        // is a window of its own.
        QCOMPARE(placed, corner + QPoint((1020 - 300) / 2, (700 - 140) / 2 - 20));

        // The reset wait found all three pages refreshed and must not report the mouse as
        // off-line.
        QCOMPARE(hub->only({ "SigMouseOffLineo" }), QStringList());

        emit PostMsg::Instance()->SigUpDataParam(0);
        QCOMPARE(hub->only({ "SigMouseOffLineo" }), QStringList { "SigMouseOffLineo(0)" });
        // The recorder was not cleared in between, so this counts one SigSetver(4) for each of the
        // two waits.
        QCOMPARE(hub->only({ "SigSetver" }), (QStringList { "SigSetver(4)", "SigSetver(4)" }));
    }

    void waitNoticeRunsOnceForArrivalsWhileItStands()
    {
        // The notice is looked up among the top-level widgets because its flag has to be set
        // before the wait is asked for.
        UpDataParam *notice = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("UpDataParam"))
                notice = static_cast<UpDataParam *>(w);
        QVERIFY(notice);
        notice->resetWait = true;
        lightPageRefreshed = sensorPageRefreshed = keyPageRefreshed = false;
        // The worker attaches again once the notice's job has begun.
        auto hook = connect(PostMsg::Instance(), &PostMsg::SigSetver, this, [this] {
            QObject::disconnect(PostMsg::Instance(), &PostMsg::SigSetver, this, nullptr);
            emit PostMsg::Instance()->SigUpDataParam(0);
            lightPageRefreshed = sensorPageRefreshed = keyPageRefreshed = true;
        });
        ModalButler butler;
        butler.setAnswer("UpDataParam", [](QWidget *standing) { standing->findChild<QTimer *>()->start(0); });
        emit PostMsg::Instance()->SigUpDataParam(1);
        // Has no effect when the lambda has already disconnected itself; it matters only if
        // SigSetver never came.
        disconnect(hook);
        QVERIFY(!notice->isVisible());
        QVERIFY(!notice->findChild<QTimer *>()->isActive());
        // One SigSetver(4) for two requests: a second run would have added another, as the two
        // separate waits do in the case above. The finished notice must be hidden with its timer
        // stopped, or it would go on polling.
        QCOMPARE(hub->only({ "SigSetver", "SigMouseOffLineo" }), QStringList { "SigSetver(4)" });
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
