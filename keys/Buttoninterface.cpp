/*
 * Runs the page where the user gives the mouse's keys their functions. An image of the device's
 * settings fills three mirror lists and the row labels (fillFromImage, showKeysOf,
 * ShowKeyFunction). Choosing a row opens the panel on that key's present function (selectKey,
 * showFunctionOf); choosing an entry goes through assignFunction, which writes first and changes
 * label and mirrors after a success. Deleting or renaming a macro edits a snapshot of the image
 * and writes the keys concerned in one call. Some signals block their sender until the slot here
 * returns, so teardown detaches the page before it waits for the worker thread.
 */
#include "keys/Buttoninterface.h"
#include "ui_Buttoninterface.h"

#include "app/DialogPlacement.h"
#include "app/Globals.h"
#include "app/PostMsg.h"
#include "app/ProcessFrame.h"
#include "devicelink/DeviceInfoFile.h"
#include "devicelink/SettingsFile.h"
#include "devicelink/SettingsImage.h"
#include "devicelink/SettingsWriters.h"
#include "devicelink/Worker.h"
#include "dialogs/LeftButtonOnly.h"
#include "dialogs/MakeMacro.h"
#include "dialogs/SameMacro.h"
#include "dialogs/UpDataParam.h"
#include "hidusb/HIDUsb.h"
#include "keys/FireKey.h"
#include "keys/GroupKey.h"
#include "keys/KeyCodec.h"
#include "macro/MacroFile.h"
#include "macro/MacroFolder.h"
#include "platform/AppName.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/DialogSeam.h"
#include "platform/Screen.h"
#include "settings/ConfigIni.h"
#include "settings/LanguageTables.h"
#include "shell/ComboBoxSkin.h"
#include "shell/PictureFile.h"
#include "shell/StyleWhenShown.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>
#include <cstring>
#include <optional>

namespace
{
// How long teardown waits for a worker pass before it gives the thread up.
const int WorkerStopLimitMs = 5000;
// The debounce list's entries 0 to 15; setLanguageTexts gives each its unit.
const int DebounceItems = 16;
// The macro list shows at least this many places once it holds one macro.
const int MacroListPlaces = 7;
const QString panelFont = QStringLiteral("微软雅黑");

// Device key k is shown on row rowOfKey[k].
const char *const rowOfKey[Buttoninterface::RowCount] = { "FireKey", "RightKey", "BackKey", "TopMusic",
    "StartPause", "BackMusic", "Button7", "Button8", "Button9", "Button10", "Button11", "Button12" };

// Function kinds of a key (KeyFunction::kind).
enum KeyKind {
    // These numbers are the bytes stored in KeyFunction::kind and read back from the image, so
    // renumbering one changes what stored keys mean. For this kind p1 and p2 are written as 0.
    Disabled = 0,
    // p1 holds one bit: 1, 2, 4, 8 or 16 for the entries LeftKey_3, RightKey_3, MidKey, BackKey_2
    // and ForWardKey.
    MouseButton = 1,
    // p1 is 1, 2 or 3, for VolumeUp_8, VolumeUp_9 and VolumeUp_10.
    DpiSwitch = 2,
    HorizontalScroll = 3,
    // p1 is the interval and p2 the count, both taken from the FireKey dialog.
    FireKeyKind = 4,
    // p1 and p2 stay 0: what the key sends lies in the image's keyEvents entry for that key,
    // either a multimedia usage or a key combination.
    KeyEvents = 5,
    // p1 is the key's own index and p2 the repeat count's low byte; the name and steps lie in the
    // image's macro entry for that key.
    MacroKind = 6,
    ReportRateSwitch = 7,
    // p1 is 0, 1, 3 or 4; the page offers no entry for 2.
    LightToggle = 8,
    ProfileSwitch = 9,
    // p1 is the sensor's code for the DPI, not the DPI itself. KeyCodec converts in both
    // directions with the sensor's table.
    DpiLock = 10,
    VerticalScroll = 11,
};

// The rows top to bottom with their keys: rows 4 and 5 hold keys 4 and 3.
const int keyOfRow[Buttoninterface::RowCount] = { 0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11 };

// Kept as one constant because setScrollBarWidth compares the bar's present sheet with it to see
// whether it is already set.
const QString wideScrollBar = QStringLiteral("QScrollBar {width:10px;}");

// The DPI-lock entries in list order.
const std::pair<int, const char *> dpiLocks[]
    = { { 100, "VolumeUp_11" }, { 200, "VolumeUp_12" }, { 300, "VolumeUp_13" }, { 400, "VolumeUp_16" },
          { 500, "VolumeUp_15" }, { 600, "VolumeUp_19" }, { 700, "VolumeUp_20" }, { 800, "VolumeUp_22" },
          { 900, "VolumeUp_18" }, { 1000, "VolumeUp_24" }, { 1100, "VolumeUp_23" }, { 1200, "VolumeUp_21" } };

// Entries of the panel's lists are 15 pixels apart.
const int ListStep = 15;

QString rgb(const QString &triple)
{
    return QStringLiteral("rgb(") + triple + QStringLiteral(";)");
}

// Gives the 9-point panel font, multiplied by the screen's factor when scaled is true: a factor of
// 1.25 makes 11.25 points. The caller must know whether something else will still scale the
// widget, or the factor is applied twice.
QFont panelFontScaled(bool scaled)
{
    QFont font(panelFont, 9);
    if (scaled)
        font.setPointSizeF(font.pointSizeF() * ProcessFrame::fontScaleFactor(Screen::logicalDpiX()));
    return font;
}
} // namespace

// The order of the steps matters: the groups and the picture path must exist before the macro
// buttons and the skin use them, and the page's own texts go on before the skin. The worker is
// made last of the parts that can call back, after the slots are connected.
Buttoninterface::Buttoninterface(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Buttoninterface)
{
    ui->setupUi(this);
    // The page offers six keys whatever the model; the form's rows 7 to 12 stay hidden.
    for (QWidget *extra :
        std::initializer_list<QWidget *> { ui->Number7, ui->Number8, ui->Number9, ui->Number10, ui->Number11,
            ui->Number12, ui->label_16, ui->label_17, ui->label_18, ui->label_19, ui->label_20, ui->label_21,
            ui->Button7, ui->Button8, ui->Button9, ui->Button10, ui->Button11, ui->Button12 })
        extra->hide();
    PostMsg::Connect(SIGNAL(SigMouseIndex(int)), this, SLOT(SlotMouseIndex(int)));

    // Ends in a slash because the style sheets append bare picture names to it.
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Buttoninterface/");
    settingsDir = AppDataDir() + QStringLiteral("//usersetting/MainPage");
    QDir().mkpath(settingsDir);
    // Must run before InitMacroButtons, which adds its buttons to functionGroup, and before
    // applySkin, which walks hotspotGroup.
    InitButtonGroups();
    // Can run before the texts are set, since the handlers connected here read a button's text at
    // the click.
    InitAssignments();
    // Read before the two calls that follow build it into style sheets; a later change of the
    // member would not reach sheets already set.
    buttonColor = ConfigTable::colorTriple(ConfigTable::SkinColor::Button);
    InitMacroButtons();
    // Both entries are hidden but still in use: their texts are set with the others, and a key
    // read from the mouse as ProfileSwitch takes its row label from DPI_3.
    ui->DPI_3->hide();
    ui->DPI_9->hide();
    setLanguageTexts(languageIndex);
    applySkin();

    // Blocking: the emitting thread waits until the slot has returned, so the page is filled by
    // the time it goes on. An emit from this page's own thread would wait for itself and never
    // return, and StopWorker has to release a sender caught here.
    PostMsg::Connect(SIGNAL(SigUpDataLightUIButton(FlashDataMap)), this,
        SLOT(SlotUpDataButtonUIButton(FlashDataMap)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataConfigUI(int, int, bool)), this,
        SLOT(SlotUpDataConfigUI(int, int, bool)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataButtonUIC(FlashDataMap)), this, SLOT(SlotUpDataButtonUIB(FlashDataMap)));
    PostMsg::Connect(SIGNAL(SigAddMacroButton()), this, SLOT(SlotAddMacroButton()));
    PostMsg::Connect(SIGNAL(SigDeleteMacroButton(QString)), this, SLOT(SlotDeleteMacroButton(QString)));
    PostMsg::Connect(SIGNAL(SigUpDataMacro(QString, int)), this, SLOT(SlotUpDataMacro(QString, int)));
    PostMsg::Connect(SIGNAL(SigMacroRename(QString, QString)), this, SLOT(SlotMacroRename(QString, QString)));
    // Blocking like the two fills above, so the same rule holds: it must be emitted from another
    // thread.
    PostMsg::Connect(SIGNAL(SigFormReset()), this, SLOT(SlotFormResetButton()), Qt::BlockingQueuedConnection);

    // Made without a parent, so destroying the page does not delete it by itself. The destructor
    // deletes it once StopWorker has seen the thread end; a thread that will not end is left
    // alone.
    workerThread = new Worker(nullptr);

    // The panel starts closed, the debounce time on the resting page.
    ui->stackedWidget->setCurrentWidget(ui->page);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    // Serves later language changes; the first texts were put on directly by setLanguageTexts
    // above.
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));

    // The page's title picture is decoded when the page first shows.
    StyleWhenShown::setStyleSheet(ui->groupBox,
        QStringLiteral("#groupBox {border: 0;background-image: url(") + picturePath
            + QStringLiteral("TiltleBack.png);}"));
    // setStyleSheet replaces a widget's whole sheet, so this takes the place of the one applySkin
    // gave the box. Naming the box by its id keeps the rule from reaching the widgets inside it.
    ui->groupBox_4->setStyleSheet(QStringLiteral("#groupBox_4 {border: 0;}"));
    ui->groupBox_2->setStyleSheet(QStringLiteral("#groupBox_2 {border: 0;}"));
    // The sheet names the area itself, for example "#scrollArea_4{border: 0;}", so the scroll bars
    // and contents below it keep their own borders.
    for (QWidget *area :
        std::initializer_list<QWidget *> { ui->scrollArea_4, ui->scrollArea_3, ui->scrollArea_7,
            ui->scrollArea_8, ui->scrollArea_10, ui->scrollArea_6, ui->scrollArea_9, ui->scrollArea_12 })
        area->setStyleSheet(QLatin1Char('#') + area->objectName() + QStringLiteral("{border: 0;}"));
}

// Stops whatever can still call into the page before the form goes, because the slots use ui
// throughout.
Buttoninterface::~Buttoninterface()
{
    // A worker comes back only if its thread has ended, which is what makes deleting it allowed.
    // Null means there was none or it was left running.
    if (Worker *worker = StopWorker())
        worker->deleteLater();
    // Comes after StopWorker, which has detached the page: a callback held in a blocking emit to
    // this page has been let go by then.
    StopUsbChanged();
    delete ui;
}

// Asks the worker to stop, cuts the page off from the signals, then waits up to WorkerStopLimitMs.
// The caller owns the worker it gets back and may delete it. Null means no worker or one still
// running, which must not be deleted.
Worker *Buttoninterface::StopWorker()
{
    Worker *worker = workerThread;
    // Cleared at once, so a second call finds no worker and returns null after detaching.
    workerThread = nullptr;
    // The stop is requested before the detach and the wait, so the pass can already be winding
    // down while this thread delivers its last calls.
    if (worker)
        worker->Stop();
    // The poll could start another pass on a worker that is about to go.
    if (onlineTimer)
        onlineTimer->stop();
    // A worker pass or a library callback may be blocked in an emit to this page; cut
    // our connections and drop the pending calls first, or waiting below never ends.
    PostMsg::Detach(this);
    // Tested only here, so the timer is stopped and the page detached even when there is no
    // worker.
    if (!worker)
        return nullptr;
    // The pass may also wait on another page's slot: deliver those calls while waiting,
    // since this thread is the one that runs them.
    QElapsedTimer waited;
    waited.start();
    // Waits in slices of 10 milliseconds. One long wait would keep this thread from delivering the
    // calls the worker may itself be waiting for.
    bool stopped = worker->wait(10);
    while (!stopped && waited.elapsed() < WorkerStopLimitMs) {
        // A null receiver means every object of this thread, and MetaCall limits delivery to
        // queued slot calls: no input, timer or paint event is handled in the middle of teardown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        stopped = worker->wait(10);
    }
    if (stopped)
        return worker;
    // Deleting a running thread aborts the process; leaving it costs only memory at exit.
    qWarning("Buttoninterface: the worker did not stop; leaving it behind");
    onlineTimer = nullptr;
    return nullptr;
}

// Makes four exclusive groups. In such a group Qt refuses to uncheck the checked button, so the
// code that clears one switches exclusivity off for the moment.
void Buttoninterface::InitButtonGroups()
{
    // The group holds all twelve rows, the hidden ones too, and selectKey counts left-click labels
    // over all of them. The order here does not matter; selectedKey goes by keyOfRow.
    keyListGroup = new QButtonGroup(this);
    for (QAbstractButton *b : { ui->FireKey, ui->RightKey, ui->BackKey, ui->StartPause, ui->TopMusic,
             ui->BackMusic, ui->Button7, ui->Button8, ui->Button9, ui->Button10, ui->Button11, ui->Button12 })
        keyListGroup->addButton(b);

    // The panel's first column: entries that assign a function directly and entries that open a
    // sub-page.
    categoryGroup = new QButtonGroup(this);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *> { ui->LeftKey_3, ui->RightKey_3,
             ui->MidKey, ui->BackKey_2, ui->ForWardKey, ui->DPI_2, ui->DPI_3, ui->DPI_4, ui->DPI_5, ui->DPI_6,
             ui->DPI_7, ui->DPI_8, ui->DPI_9, ui->DPI_10, ui->DPI_11, ui->DPI_12, ui->DPI_13 })
        categoryGroup->addButton(b);

    // The entries of all sub-pages share this group, and buildMacroButtons adds the macro buttons
    // to it, so choosing a macro unchecks a multimedia entry and the other way round.
    functionGroup = new QButtonGroup(this);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *> { ui->Player, ui->StartPause_2,
             ui->BackMusic_2, ui->TopMusic_2, ui->Mute, ui->VolumeUp, ui->VolumeDown, ui->VolumeDown_3,
             ui->VolumeDown_4, ui->VolumeDown_5, ui->VolumeDown_6, ui->VolumeDown_7, ui->VolumeDown_8,
             ui->VolumeDown_9, ui->VolumeDown_10, ui->VolumeDown_11, ui->VolumeDown_12, ui->VolumeDown_13,
             ui->VolumeUp_4, ui->VolumeUp_5, ui->VolumeUp_6, ui->VolumeUp_7, ui->VolumeUp_11, ui->VolumeUp_12,
             ui->VolumeUp_13, ui->VolumeUp_15, ui->VolumeUp_16, ui->VolumeUp_18, ui->VolumeUp_19,
             ui->VolumeUp_20, ui->VolumeUp_21, ui->VolumeUp_22, ui->VolumeUp_23, ui->VolumeUp_24,
             ui->VolumeDown_2, ui->VolumeUp_2, ui->VolumeUp_10, ui->VolumeUp_8, ui->VolumeUp_9,
             ui->VolumeUp_14, ui->VolumeDown_14 })
        functionGroup->addButton(b);

    hotspotGroup = new QButtonGroup(this);
    for (QAbstractButton *b : { ui->Number1, ui->Number2, ui->Number3, ui->Number4, ui->Number5, ui->Number6,
             ui->Number7, ui->Number8, ui->Number9, ui->Number10, ui->Number11, ui->Number12 })
        hotspotGroup->addButton(b);
}

// Builds the style sheets from picturePath and buttonColor and hands them out, so both must be set
// and the button groups filled before the call. Sheets that several widgets share are put together
// once.
void Buttoninterface::applySkin()
{
    const QString button = rgb(buttonColor);
    const QString menuPage = QStringLiteral("QToolButton{color: ") + button
        + QStringLiteral(";border-image: url(") + picturePath
        + QStringLiteral("CMenuTitle.png);}QToolButton:checked{color: ") + button
        + QStringLiteral(";border-image: url(") + picturePath + QStringLiteral("CMenuTitleChecked.png); }");
    const QString transparent = QStringLiteral("background-color:transparent;border:none;");
    // Pairs the contents of a scroll area, which turn transparent, with the sub-page whose buttons
    // get the menu pictures. page_8 is styled further down because its scroll area is set up
    // separately.
    const std::pair<QWidget *, QWidget *> pages[] = { { ui->scrollAreaWidgetContents_3, ui->page_3 },
        { ui->scrollAreaWidgetContents_4, ui->page_9 }, { ui->scrollAreaWidgetContents_6, ui->page_4 },
        { ui->scrollAreaWidgetContents_8, ui->page_6 }, { ui->scrollAreaWidgetContents_9, ui->page_7 },
        { ui->scrollAreaWidgetContents_12, ui->page_10 } };
    for (const auto &page : pages) {
        page.first->setStyleSheet(transparent);
        page.second->setStyleSheet(menuPage);
    }
    ui->scrollAreaWidgetContents_11->setStyleSheet(
        QStringLiteral(
            "#scrollAreaWidgetContents_11{background-color:transparent;border:none;}QToolButton{border:"
            "0px;background-position:center;background-repeat:no-repeat;color: ")
        + button + QStringLiteral(";background-image: url(") + picturePath
        + QStringLiteral("AMenuTitle.png);}QToolButton:checked{background-image: url(") + picturePath
        + QStringLiteral("AMenuTitleChecked.png); }QToolButton:unchecked{background-image: url(")
        + picturePath
        + QStringLiteral("AMenuTitle.png); }QLabel{color: rgb(0, 0, 0);border:0px;background-position:center;"
                         "background-repeat:no-repeat;background-image: url(")
        + picturePath + QStringLiteral("LabelNumber.png);}"));
    ui->scrollAreaWidgetContents_10->setStyleSheet(transparent);
    ui->page_8->setStyleSheet(menuPage);
    ui->scrollArea_11->setFrameShape(QFrame::NoFrame);
    ui->groupBox_4->setStyleSheet(QStringLiteral("QGroupBox{border:none;}"));
    ui->groupBox_2->setStyleSheet(QStringLiteral("QGroupBox{border:none;}"));

    ComboBoxSkin::apply(ui->ProjectChoose, picturePath, ComboBoxSkin::Disabled::Dimmed);
    // The sensor description is read between the list's skin and the label's.
    sensorDefines.load(SensorTable::shippedPath());
    ui->label_3->setStyleSheet(QStringLiteral("QLabel{color: ")
        + rgb(ConfigTable::colorTriple(ConfigTable::SkinColor::Label)) + QStringLiteral(";}"));

    const QString reset
        = QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:"
                         "no-repeat;color: ")
        + button + QStringLiteral(";border-image: url(") + picturePath
        + QStringLiteral("Reset.png);}QToolButton:hover{border-image: url(") + picturePath
        + QStringLiteral("ResetHover.png); }QToolButton:pressed{border-image: url(") + picturePath
        + QStringLiteral("ResetClick.png); }");
    ui->ImportData->setStyleSheet(reset);
    ui->OutputData->setStyleSheet(reset);

    const QString hotspot
        = QStringLiteral("QToolButton{color: rgb(0, 0, 0);border:0px;background-position:center;"
                         "background-repeat:no-repeat;background-image: url(")
        + picturePath + QStringLiteral("NumberOrigin.png);}QToolButton:hover{background-image: url(")
        + picturePath
        + QStringLiteral("NumberHover.png);}QToolButton:pressed{padding-left: 0px;background-image: url(")
        + picturePath + QStringLiteral("NumberClick.png);}");
    for (QAbstractButton *spot : hotspotGroup->buttons())
        spot->setStyleSheet(hotspot);

    // This entry keeps white text in both states, where the other categories take the skin's
    // colour while unchecked.
    ui->LeftKey_3->setStyleSheet(QStringLiteral("QToolButton{border:0px;color: rgb(255,255,255);"
                                                "background-position:center;background-repeat:no-repeat;"
                                                "background-image: url(")
        + picturePath
        + QStringLiteral(
            "BMenuTitle.png);}QToolButton:checked{color: rgb(255,255,255);background-image: url(")
        + picturePath + QStringLiteral("BMenuTitleChecked.png);}"));
    // The unchecked rule names color twice and the later one wins, so the text has the skin's
    // button colour when unchecked and white when checked.
    auto category = [&](const QString &picture, const QString &checkedPicture) {
        return QStringLiteral("QToolButton{border:0px;color: rgb(255,255,255);background-position:center;"
                              "background-repeat:no-repeat;background-image: url(")
            + picturePath + picture + QStringLiteral(");color: ") + button
            + QStringLiteral(";}QToolButton:checked{color: rgb(255,255,255);background-image: url(")
            + picturePath + checkedPicture + QStringLiteral(");}");
    };
    // For the entries that assign a function themselves or ask for it in a dialog.
    const QString plain = category(QStringLiteral("BMenuTitle.png"), QStringLiteral("BMenuTitleChecked.png"));
    for (QWidget *entry : std::initializer_list<QWidget *> { ui->RightKey_3, ui->MidKey, ui->BackKey_2,
             ui->ForWardKey, ui->DPI_2, ui->DPI_3, ui->DPI_6, ui->DPI_8, ui->DPI_5 })
        entry->setStyleSheet(plain);
    // For the entries that open a sub-page; their pictures are the ones ending in B.
    const QString pageSwitch
        = category(QStringLiteral("BMenuTitleB.png"), QStringLiteral("BMenuTitleCheckedB.png"));
    for (QWidget *entry : std::initializer_list<QWidget *> {
             ui->DPI_13, ui->DPI_11, ui->DPI_10, ui->DPI_9, ui->DPI_7, ui->DPI_12, ui->DPI_4 })
        entry->setStyleSheet(pageSwitch);
    ui->label->setStyleSheet(
        QStringLiteral("#label{border:0px;color: rgb(255, 255, 255);background-position:center;"
                       "background-repeat:no-repeat;background-image: url(")
        + picturePath + QStringLiteral("Config.png);}"));
    // The form cannot name the folder beside the executable; the panel's picture is set here.
    ui->stackedWidget->setStyleSheet(QStringLiteral("#stackedWidget{border-image: url(") + picturePath
        + QStringLiteral("按键活动页背景.png);}"));
}

// Makes the empty list once; later rebuilds only replace the buttons in it, so the layout and the
// list widget stay valid for the life of the page.
void Buttoninterface::InitMacroButtons()
{
    macroListLayout = new QVBoxLayout;
    // Makes the list widget follow the layout's size hint, so it grows with its buttons and
    // scrollArea_7 has something to scroll.
    macroListLayout->setSizeConstraint(QLayout::SetFixedSize);
    macroListWidget = new QWidget;
    macroListWidget->setMinimumSize(205, 220);
    macroListWidget->setMaximumSize(205, 220);
    macroListWidget->setStyleSheet(QStringLiteral("background-color:transparent;border:none;"));
    macroListWidget->setLayout(macroListLayout);
    // The scroll area takes ownership of the list widget, which owns the layout and the buttons;
    // none of them needs deleting by the page.
    ui->scrollArea_7->setWidget(macroListWidget);
    // The start-up font pass scales this first build like every other font.
    buildMacroButtons(panelFontScaled(false));
}

// Appends to the layout and to macroButtons without clearing either, so a caller that rebuilds
// must remove the old buttons first. With no macro nothing is added, and on_DPI_10_clicked takes
// the empty list as its sign to show a notice.
void Buttoninterface::buildMacroButtons(const QFont &font)
{
    const QString style = QStringLiteral("QToolButton{color: ") + rgb(buttonColor)
        + QStringLiteral(";border-image: url(") + picturePath
        + QStringLiteral("CMenuTitle.png);}QToolButton:hover{background-image: none;}QToolButton:checked{"
                         "border-image: url(")
        + picturePath + QStringLiteral("CMenuTitleChecked.png);}");
    const QStringList names = MacroFolder::listMacroNames();
    for (const QString &name : names) {
        auto *button = new QToolButton(macroListWidget);
        // The text must stay the bare macro name: slotButtonClicked uses it to find the file, and
        // showFunctionOf compares it with the row's label.
        button->setText(name);
        button->setCheckable(true);
        button->setMinimumSize(174, 22);
        button->setFont(font);
        button->setStyleSheet(style);
        macroListLayout->addWidget(button);
        functionGroup->addButton(button);
        macroButtons.append(button);
        // slotButtonClicked learns which button was clicked from sender(), so the connection must
        // go straight from the button to the slot, not through a lambda.
        connect(button, &QToolButton::clicked, this, &Buttoninterface::slotButtonClicked);
    }
    if (names.isEmpty())
        return;
    // Three macros get four fillers, i running from 3 to 6; seven or more get none. Fillers have
    // no text, no slot and no place in functionGroup, yet they count in macroButtons, whose size
    // is therefore not the number of macros.
    for (int i = names.size(); i < MacroListPlaces; ++i) {
        auto *filler = new QToolButton(macroListWidget);
        filler->setCheckable(true);
        filler->setEnabled(false);
        filler->hide();
        filler->setMinimumSize(174, 23);
        filler->setFont(font);
        filler->setStyleSheet(style);
        macroListLayout->addWidget(filler);
        macroButtons.append(filler);
    }
}

// Rebuilds the whole list from the macro folder, so the buttons follow the files and a checked
// macro button loses its mark.
void Buttoninterface::SlotAddMacroButton()
{
    // Deleting a button also takes it out of its layout and its group. The list must be cleared
    // right after, or it would hold pointers to deleted buttons.
    qDeleteAll(macroButtons);
    macroButtons.clear();
    // Scaled here, unlike the first build, because the start-up font pass has already gone by.
    buildMacroButtons(panelFontScaled(true));
}

// The common path for an image from the device and one from elsewhere; source tells the fill guard
// which it was.
void Buttoninterface::fillFromImage(const FlashDataMap &image, PageFillSource source)
{
    // Named so that it lives until the method returns; an unnamed temporary would be gone before
    // the fill began.
    const PageFill fill(keyPageLoading, keyPageRefreshed, source);
    // The image counts in steps of ten of the signal's unit: a sleepTime of 6 is sent as 60, the
    // figure SlotFormResetButton sends directly.
    emit PostMsg::Instance()->SigLightToFrom(image.sleepTime * 10);
    // Set before the rows are filled, because dpiLockLabel turns a key's sensor code into a DPI
    // with this id.
    sensorId = ConfigTable::sensor(currentDevice.driveIndex);
    showKeysOf(image);
    ui->DebunceButton->SetDebounce(image.debounceMs);
}

// Replaces the mirrors and then labels the rows. A model with six keys gets six mirror entries;
// rows past that count are not relabelled, and SetKeyFunction ignores their keys.
void Buttoninterface::showKeysOf(const FlashDataMap &image)
{
    // The page has twelve rows; the image holds sixteen keys. A model claiming more
    // keys than rows gets its first twelve.
    const int keys = qBound(0, ConfigTable::keyNumber(currentDevice.driveIndex), RowCount);
    keyKinds.clear();
    keyParams1.clear();
    keyParams2.clear();
    for (int k = 0; k < keys; ++k) {
        keyKinds.append(image.keyFunction[k].kind);
        keyParams1.append(image.keyFunction[k].p1);
        keyParams2.append(image.keyFunction[k].p2);
    }
    // A second loop, so the mirrors are complete before ShowKeyFunction runs; for a macro key it
    // may write a file and emit a signal.
    for (int k = 0; k < keys; ++k)
        ShowKeyFunction(k, keyKind(k), keyParam1(k), keyParam2(k), image);
}

// Looks a row up by its object name on first use and keeps the pointer, which is why a const
// method may change keyRows. Returns null for a key outside 0 to 11 or a name the form does not
// have, so callers with an unchecked key must test the result.
QToolButton *Buttoninterface::keyRow(int key) const
{
    if (key < 0 || key >= RowCount)
        return nullptr;
    if (!keyRows[key])
        keyRows[key] = findChild<QToolButton *>(QLatin1String(rowOfKey[key]));
    return keyRows[key];
}

// A bar that is switched off can still be moved by setValue, so markRowOfHotspot can scroll the
// list in either state.
void Buttoninterface::setScrollBarWidth(bool wide)
{
    // The 10-pixel sheet is set once; a bar of no width is switched off instead, since
    // each new sheet restyles the bar, on every opening and closing of the panel.
    QScrollBar *bar = ui->scrollArea_11->verticalScrollBar();
    if (bar->styleSheet() != wideScrollBar)
        bar->setStyleSheet(wideScrollBar);
    const Qt::ScrollBarPolicy policy = wide ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (ui->scrollArea_11->verticalScrollBarPolicy() != policy)
        ui->scrollArea_11->setVerticalScrollBarPolicy(policy);
}

// Row labels borrow the text of the panel entry for the same function, so both are in the same
// language. A name the form lacks gives an empty string.
QString Buttoninterface::caption(const char *button) const
{
    const QAbstractButton *b = findChild<QAbstractButton *>(QLatin1String(button));
    return b ? b->text() : QString();
}

// Turns a stored function into the row's label. For KeyEvents and MacroKind the parameters are not
// enough and the key's record is read from image, so image must match kind, p1 and p2. The mirrors
// are left alone.
void Buttoninterface::ShowKeyFunction(int key, int kind, int p1, int p2, const FlashDataMap &image)
{
    QToolButton *row = keyRow(key);
    if (!row)
        return;
    // Picks the caption whose number equals p1: under MouseButton a p1 of 4 gives the text of
    // MidKey. A p1 outside the choices leaves the row's text as it was.
    auto byParam = [&](std::initializer_list<std::pair<int, const char *>> choices) {
        for (const auto &choice : choices) {
            if (choice.first == p1) {
                row->setText(caption(choice.second));
                return;
            }
        }
    };
    switch (kind) {
    case Disabled:
        row->setText(caption("DPI_5"));
        break;
    case MouseButton:
        byParam({ { 1, "LeftKey_3" }, { 2, "RightKey_3" }, { 4, "MidKey" }, { 8, "BackKey_2" },
            { 16, "ForWardKey" } });
        break;
    case DpiSwitch:
        byParam({ { 1, "VolumeUp_8" }, { 2, "VolumeUp_9" }, { 3, "VolumeUp_10" } });
        break;
    case HorizontalScroll:
        byParam({ { 1, "VolumeUp_2" }, { 2, "VolumeDown_2" } });
        break;
    case FireKeyKind:
        row->setText(caption("DPI_6"));
        break;
    case KeyEvents: {
        const KeyEventsRecord &record = image.keyEvents[key];
        // The same kind covers two sorts of record. A multimedia usage with no entry in the table
        // leaves the label unchanged; any other record is spelled out as a combination.
        if (KeyCodec::IsConsumerRecord(record)) {
            if (const ConsumerKey *media = KeyCodec::ConsumerKeyOf(record))
                row->setText(caption(media->button));
        } else {
            row->setText(KeyCodec::CombinationText(record));
        }
        break;
    }
    case MacroKind: {
        const MacroRecord &record = image.macro[key];
        const QString name = MacroFolder::nameFromField(record.name, MacroRecord::MaxNameBytes);
        // showFunctionOf finds the macro's button by comparing this very text, so prefix and name
        // must be joined here as they are there and in slotButtonClicked.
        row->setText(macroLabelPrefix + name);
        // The name becomes a file path. One that breaks the name rule, or whose bytes
        // are no whole UTF-8 text (a name cut inside a character), touches no file.
        const QByteArray field(record.name, int(qstrnlen(record.name, MacroRecord::MaxNameBytes)));
        if (!MacroFolder::isValidMacroName(name) || name.toUtf8() != field)
            break;
        // The one place a read of the mouse writes a macro file: only a macro that has
        // none gets one, so the user's steps, past the record's 70 events too, stay.
        QDir().mkpath(MacroFolder::path());
        if (!MacroFile::saveFromRecordWhenMissing(name, p2, record, MacroFolder::path()))
            qWarning("Buttoninterface: the macro file of a key could not be written");
        // Sent after the file has been dealt with, and not for a name refused above.
        emit PostMsg::Instance()->SigButtonToMacro(image, key);
        break;
    }
    case ReportRateSwitch:
        row->setText(caption("DPI_2"));
        break;
    case LightToggle:
        byParam({ { 0, "VolumeUp_4" }, { 1, "VolumeUp_5" }, { 3, "VolumeUp_6" }, { 4, "VolumeUp_7" } });
        break;
    case ProfileSwitch:
        row->setText(caption("DPI_3"));
        break;
    case DpiLock:
        // p1 is a sensor code, so the label needs the sensor's table to show a DPI.
        row->setText(dpiLockLabel(p1));
        break;
    case VerticalScroll:
        byParam({ { 1, "VolumeUp_14" }, { 2, "VolumeDown_14" } });
        break;
    // A kind the page does not know keeps the row's present text.
    default:
        break;
    }
}

// Changes the mirrors only. Callers store the function in the device first, so the mirrors do not
// run ahead of it.
void Buttoninterface::SetKeyFunction(int key, int kind, int p1, int p2)
{
    // A key without an entry has no function to change.
    if (key < 0 || key >= keyKinds.size() || key >= keyParams1.size() || key >= keyParams2.size())
        return;
    keyKinds[key] = kind;
    keyParams1[key] = p1;
    keyParams2[key] = p2;
}

// Unchecks the entries of all sub-pages. Exclusivity is off meanwhile, since an exclusive group
// would keep its last checked button checked.
void Buttoninterface::ClearFunctionButtons()
{
    functionGroup->setExclusive(false);
    for (QAbstractButton *b : functionGroup->buttons())
        b->setChecked(false);
    // Covers the fillers as well, which are in macroButtons but not in the group.
    for (QToolButton *b : qAsConst(macroButtons))
        b->setChecked(false);
    functionGroup->setExclusive(true);
}

// For an image just read from the device; the source is the one difference from
// SlotUpDataButtonUIB.
void Buttoninterface::SlotUpDataButtonUIButton(FlashDataMap DataMap)
{
    fillFromImage(DataMap, PageFillSource::DeviceRead);
}

void Buttoninterface::SlotUpDataButtonUIB(FlashDataMap DataMap)
{
    fillFromImage(DataMap, PageFillSource::OtherCopy);
}

// Rebuilds the profile list. Three items with SelectIndex 1 give the numbers 1 to 3 with the
// second chosen; a total of 0 or less gives the single entry 1.
void Buttoninterface::SlotUpDataConfigUI(int ToTalItem, int SelectIndex, bool ItemEnable)
{
    {
        // Clearing and adding items changes the current index several times; the blocker ends with
        // this block, so listeners hear of the final choice only.
        const QSignalBlocker blocker(ui->ProjectChoose);
        ui->ProjectChoose->clear();
        if (ToTalItem <= 0)
            ui->ProjectChoose->addItem(profileLabelPrefix + QLatin1Char('1'));
        for (int i = 0; i < ToTalItem; ++i)
            ui->ProjectChoose->addItem(profileLabelPrefix + QString::number(i + 1));
    }
    ui->ProjectChoose->setEnabled(ItemEnable);
    // A choice made by the program does not emit activated, so on_ProjectChoose_activated does not
    // run and no profile is switched in the device.
    if (ToTalItem > 0)
        ui->ProjectChoose->setCurrentIndex(SelectIndex);
    emit PostMsg::Instance()->SigAddConfig(ui->ProjectChoose->currentText());
}

// Puts the new language on the entries first, then relabels the rows from them. The profile items
// are rebuilt too, because their prefix is a translated word.
void Buttoninterface::SlotAllLanguage(int index)
{
    // The first call sets the plain 9-point font, later calls the scaled one; languageApplied
    // tells them apart.
    const QFont categoryFont = panelFontScaled(languageApplied != 0);
    for (QWidget *entry : std::initializer_list<QWidget *> { ui->LeftKey_3, ui->RightKey_3, ui->MidKey,
             ui->BackKey_2, ui->ForWardKey, ui->DPI_2, ui->DPI_3, ui->DPI_6, ui->DPI_8, ui->DPI_5, ui->DPI_13,
             ui->DPI_11, ui->DPI_4, ui->DPI_9, ui->DPI_7, ui->DPI_12, ui->DPI_10 })
        entry->setFont(categoryFont);
    languageApplied = 1;
    setLanguageTexts(index);

    FlashDataMap cached;
    // setLanguageTexts has just given the rows default labels, so their real functions must be
    // shown again. Without a readable cache the defaults stay.
    if (ReadDeviceInfoFile(deviceCacheName, &cached)) {
        sensorId = ConfigTable::sensor(currentDevice.driveIndex);
        // While the mouse was last seen online the current image is shown, otherwise the cached
        // one.
        showKeysOf(lastOnline ? SettingsImage::snapshot() : cached);
        // Number and choice are saved before the clear; the blocker then holds to the end of this
        // block, so restoring the choice is silent.
        const int count = ui->ProjectChoose->count();
        const int current = ui->ProjectChoose->currentIndex();
        const QSignalBlocker blocker(ui->ProjectChoose);
        ui->ProjectChoose->clear();
        for (int i = 0; i < count; ++i)
            ui->ProjectChoose->addItem(profileLabelPrefix + QString::number(i + 1));
        ui->ProjectChoose->setCurrentIndex(current);
    }
    emit PostMsg::Instance()->SigAddConfig(ui->ProjectChoose->currentText());
}

// Only the texts: the constructor puts them on before the skin, so styling measures
// the chosen language's words rather than the form's defaults (whose glyphs would pull
// in a large fallback font for nothing).
void Buttoninterface::setLanguageTexts(int index)
{
    // Also gives the rows a default text each, which ShowKeyFunction replaces; a caller that
    // changes the language later has to show the keys again.
    ui->ImportData->setToolTip(QString());
    ui->ImportData->setText(languageText(LanguageTables::key, QStringLiteral("Import"), index));
    ui->OutputData->setToolTip(QString());
    ui->OutputData->setText(languageText(LanguageTables::key, QStringLiteral("Export"), index));

    // Several options share a value; item k counts from the last of them in the file.
    auto option = [index](const char *value, int item = 0) {
        // value() gives an empty string when the table has fewer items than asked for, so a
        // missing translation leaves a button blank rather than reading past the list.
        return languageTexts(LanguageTables::KeyOptions, QLatin1String(value), index).value(item);
    };
    auto setTexts = [](std::initializer_list<QAbstractButton *> buttons, const QString &text) {
        for (QAbstractButton *b : buttons)
            b->setText(text);
    };
    // One value serves four kinds, and the item number tells them apart: under "0x0100" item 0
    // labels VolumeUp_8, item 1 the vertical scroll entry VolumeUp_14, item 2 the horizontal
    // VolumeUp_2 and item 3 the left button.
    setTexts({ ui->FireKey, ui->LeftKey_3 }, option("0x0100", 3));
    setTexts({ ui->RightKey, ui->RightKey_3 }, option("0x0200", 3));
    setTexts({ ui->BackKey, ui->MidKey }, option("0x0400"));
    setTexts({ ui->StartPause, ui->ForWardKey }, option("0x1000"));
    setTexts({ ui->TopMusic, ui->BackKey_2 }, option("0x0800"));
    setTexts({ ui->BackMusic, ui->Button9, ui->Button10, ui->Button11, ui->Button12, ui->VolumeUp_8 },
        option("0x0100"));
    ui->Button7->setText(QStringLiteral("DPI+"));
    ui->Button8->setText(QStringLiteral("DPI-"));
    ui->VolumeUp_2->setText(option("0x0100", 2));
    ui->VolumeDown_2->setText(option("0x0200", 2));
    ui->VolumeUp_14->setText(option("0x0100", 1));
    ui->VolumeDown_14->setText(option("0x0200", 1));
    const std::pair<QAbstractButton *, const char *> labelled[] = { { ui->DPI_2, "7" }, { ui->DPI_3, "9" },
        { ui->DPI_6, "4" }, { ui->DPI_8, "5" }, { ui->DPI_5, "10" }, { ui->DPI_13, "B" }, { ui->DPI_11, "3" },
        { ui->DPI_10, "6" }, { ui->DPI_9, "11" }, { ui->DPI_7, "2" }, { ui->DPI_12, "1005" },
        { ui->DPI_4, "12" }, { ui->VolumeUp_4, "13" }, { ui->VolumeUp_5, "14" }, { ui->VolumeUp_6, "15" },
        { ui->VolumeUp_7, "16" } };
    for (const auto &entry : labelled)
        entry.first->setText(option(entry.second));
    // The multimedia entries are labelled by their usage, such as "0x00CD".
    for (const ConsumerKey &media : KeyCodec::ConsumerKeys()) {
        // Usage 205 becomes "00CD" by padding to four hexadecimal digits. toUpper applies to the
        // digits alone, so the x of the prefix stays small as in the table's keys.
        const QString value
            = QStringLiteral("0x") + QStringLiteral("%1").arg(media.usage, 4, 16, QLatin1Char('0')).toUpper();
        if (auto *b = findChild<QAbstractButton *>(QLatin1String(media.button)))
            b->setText(languageTexts(LanguageTables::KeyOptions, value, index).value(0));
    }

    ui->label_3->setText(languageText(LanguageTables::key, QStringLiteral("DebounceTime"), index));
    // Part of each macro row's label and of the comparison in showFunctionOf; rows labelled with
    // the old word match again once they are relabelled.
    macroLabelPrefix = languageText(LanguageTables::macro, QStringLiteral("MacroSeond"), index);
    // The option reads like "Profile 1"; the items put their own numbers after the word.
    profileLabelPrefix = languageText(LanguageTables::ProfileOptions, QStringLiteral("0"), index);
    // "Profile 1" becomes "Profile ", to which the items add 1, 2 and so on. Every digit 1 in the
    // text is removed, not just the last.
    profileLabelPrefix.remove(QLatin1Char('1'));
    for (int i = 0; i < DebounceItems; ++i)
        ui->DebunceButton->SetItemText(i, QStringLiteral("ms"));
}

// Restores the chosen profile after the form's texts are set again. The list's signals are blocked
// meanwhile, so listeners see no change the user did not make.
void Buttoninterface::changeEvent(QEvent *event)
{
    if (event->type() != QEvent::LanguageChange)
        return;
    const int current = ui->ProjectChoose->currentIndex();
    const QSignalBlocker blocker(ui->ProjectChoose);
    ui->retranslateUi(this);
    ui->ProjectChoose->setCurrentIndex(current);
}

void Buttoninterface::SlotFormResetButton()
{
    // The factory key table, shown while the mouse is away and no cache exists; the
    // device and the image stay as they are.
    static const int kinds[RowCount] = { MouseButton, MouseButton, MouseButton, MouseButton, MouseButton,
        DpiSwitch, DpiSwitch, DpiSwitch, ReportRateSwitch, ReportRateSwitch, FireKeyKind, Disabled };
    // Read together with the table above, column by column: key 4 is a mouse button with p1 16,
    // key 7 a DPI switch with p1 3, key 10 the fire key with interval 10.
    static const int params1[RowCount] = { 1, 2, 4, 8, 16, 1, 2, 3, 0, 0, 10, 0 };
    const PageFill fill(keyPageLoading, keyPageRefreshed, PageFillSource::OtherCopy);
    ui->stackedWidget->setCurrentWidget(ui->page);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    // All three mirrors get twelve entries whatever the model, so SetKeyFunction accepts every row
    // afterwards.
    keyKinds = QVector<int>(kinds, kinds + RowCount);
    keyParams1 = QVector<int>(params1, params1 + RowCount);
    // Twelve entries again, so every key has a p2; the mouse's own arrive with its next read.
    keyParams2 = QVector<int>(RowCount, 0);
    ui->DebunceButton->SetDebounce(8);
    emit PostMsg::Instance()->SigLightToFrom(60);
}

// Moves the six hotspots over the model's picture and loads that picture: index 3 uses the second
// set of points with mouse3.png.
void Buttoninterface::SlotMouseIndex(int index)
{
    // Model index 0 is one mouse shape; every other index the second, the form's. Each
    // spot sits on its key of the picture: left and right button, wheel, the front and
    // the rear side button, the DPI button.
    const QPoint first[]
        = { { 157, 71 }, { 237, 71 }, { 197, 65 }, { 120, 141 }, { 120, 181 }, { 197, 105 } };
    // Only the two side buttons differ from the first set: x is 111 instead of 120.
    const QPoint other[]
        = { { 157, 71 }, { 237, 71 }, { 197, 65 }, { 111, 141 }, { 111, 181 }, { 197, 105 } };
    QWidget *const hotspots[]
        = { ui->Number1, ui->Number2, ui->Number3, ui->Number4, ui->Number5, ui->Number6 };
    for (int i = 0; i < 6; ++i)
        hotspots[i]->move(index == 0 ? first[i] : other[i]);
    ui->widget->setStyleSheet(
        QStringLiteral("#widget{border:0px;background-position:center;background-repeat:no-repeat;"
                       "background-image: url(")
        + picturePath + QStringLiteral("mouse") + QString::number(index) + QStringLiteral(".png);}"));
}

// Qt calls this when the current page really changes, so showing the page that is already current
// does not alter which of the two lies on top.
void Buttoninterface::on_stackedWidget_currentChanged(int /*arg1*/)
{
    // The panel and the key list overlap: the closed panel lies under the list.
    if (ui->stackedWidget->currentWidget() == ui->page) {
        ui->scrollArea_11->raise();
        return;
    }
    categoryGroup->setExclusive(false);
    categoryGroup->setExclusive(true);
    ui->stackedWidget->raise();
}

void Buttoninterface::on_stackedWidget_2_currentChanged(int /*arg1*/)
{
}

// Returns the key, not the row: with the fourth row checked, keyOfRow[3] gives 4, the StartPause
// button. Returns -1 when no row is checked, which callers must test before they use it as an
// index.
int Buttoninterface::selectedKey() const
{
    for (int row = 0; row < RowCount; ++row) {
        const QToolButton *button = keyRow(keyOfRow[row]);
        if (button && button->isChecked())
            return keyOfRow[row];
    }
    return -1;
}

// Closes the panel and puts the inner stack back on its resting page, so the next opening starts
// there. The row stays checked; clearKeySelection is the one that also drops the selection.
void Buttoninterface::closeFunctionPanel()
{
    ui->stackedWidget->setCurrentWidget(ui->page);
    setScrollBarWidth(true);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
}

// Nearly all panel entries end here. With a record the function and its key events are stored in
// one call, otherwise the function alone. The panel closes after a refused write too, and when no
// row is selected.
void Buttoninterface::assignFunction(
    bool checked, bool clear, int kind, int p1, int p2, const QString &label, const KeyEventsRecord *record)
{
    // A click that leaves the button unchecked chooses nothing.
    if (!checked)
        return;
    // Set by the first-column entries that assign directly, since a mark in functionGroup would
    // otherwise outlive the function it stood for. Entries that belong to functionGroup pass
    // false, or they would uncheck themselves.
    if (clear)
        ClearFunctionButtons();
    const int key = selectedKey();
    if (key >= 0) {
        const bool stored = record
            ? SetFlashKeyEvents(key, KeyFunction { uint8_t(kind), uint8_t(p1), uint8_t(p2) }, *record)
            : SetFlashKey(key, kind, p1, p2);
        // The row and mirrors show only what the device took.
        if (stored) {
            // The row exists here: selectedKey returns a key only after finding its button
            // checked.
            keyRow(key)->setText(label);
            SetKeyFunction(key, kind, p1, p2);
        }
    }
    closeFunctionPanel();
}

// Converts the chosen DPI to the sensor's code before storing it. An unchecked click is turned
// away first, since the path for a missing code closes the panel.
void Buttoninterface::assignDpiLock(bool checked, int dpi)
{
    if (!checked)
        return;
    const int code
        = KeyCodec::DpiToSensorCode(sensorDefines, ConfigTable::sensor(currentDevice.driveIndex), dpi);
    // No code fits one byte: storing a cut value would lock the key at another DPI.
    if (code < 0) {
        closeFunctionPanel();
        return;
    }
    // A DPI the sensor's table lacks is stored as the nearest code: label what is stored.
    assignFunction(true, false, DpiLock, code, 0, dpiLockLabel(code));
}

// Joins the translated word and the DPI with a dash, so a code that stands for 800 ends in "-800".
// It needs sensorId, which a fill or a language change sets.
QString Buttoninterface::dpiLockLabel(int code) const
{
    return caption("DPI_4") + QLatin1Char('-')
        + QString::number(KeyCodec::SensorCodeToDpi(sensorDefines, sensorId, code));
}

// Connects the entries that differ only in their numbers; the others have slots of their own
// below. Runs once, in the constructor: a second run would store each choice twice.
void Buttoninterface::InitAssignments()
{
    // The lambda copies the button pointer and the numbers but reads the text at the click, so the
    // row gets the label in the language of that moment.
    auto plain = [this](QAbstractButton *button, bool clear, int kind, int p1) {
        connect(button, &QAbstractButton::clicked, this,
            [=](bool checked) { assignFunction(checked, clear, kind, p1, 0, button->text()); });
    };
    // The one first-column entry in this list, hence the one that clears the function marks.
    plain(ui->DPI_3, true, ProfileSwitch, 0);
    plain(ui->VolumeUp_2, false, HorizontalScroll, 1);
    plain(ui->VolumeDown_2, false, HorizontalScroll, 2);
    plain(ui->VolumeUp_14, false, VerticalScroll, 1);
    plain(ui->VolumeDown_14, false, VerticalScroll, 2);
    plain(ui->VolumeUp_4, false, LightToggle, 0);
    plain(ui->VolumeUp_5, false, LightToggle, 1);
    plain(ui->VolumeUp_6, false, LightToggle, 3);
    plain(ui->VolumeUp_7, false, LightToggle, 4);
    for (const auto &lock : dpiLocks) {
        auto *button = findChild<QAbstractButton *>(QLatin1String(lock.second));
        // Copied into a local so the lambda keeps the number itself and does not depend on the
        // loop's variable.
        const int dpi = lock.first;
        connect(button, &QAbstractButton::clicked, this, [=](bool checked) { assignDpiLock(checked, dpi); });
    }
    for (const ConsumerKey &media : KeyCodec::ConsumerKeys()) {
        auto *button = findChild<QAbstractButton *>(QLatin1String(media.button));
        const int usage = media.usage;
        connect(button, &QAbstractButton::clicked, this, [=](bool checked) {
            // The record need only last for the call below, which uses it before the lambda
            // returns.
            const KeyEventsRecord record = KeyCodec::BuildConsumerKey(usage);
            assignFunction(checked, false, KeyEvents, 0, 0, button->text(), &record);
        });
    }
}

// The five mouse-button slots store the bits 1, 2, 4, 8 and 16 as p1. ShowKeyFunction and
// showFunctionOf map the same numbers back, so the three places must agree.
void Buttoninterface::on_LeftKey_3_clicked(bool checked)
{
    assignFunction(checked, true, MouseButton, 1, 0, ui->LeftKey_3->text());
}

void Buttoninterface::on_RightKey_3_clicked(bool checked)
{
    assignFunction(checked, true, MouseButton, 2, 0, ui->RightKey_3->text());
}

void Buttoninterface::on_MidKey_clicked(bool checked)
{
    assignFunction(checked, true, MouseButton, 4, 0, ui->MidKey->text());
}

void Buttoninterface::on_BackKey_2_clicked(bool checked)
{
    assignFunction(checked, true, MouseButton, 8, 0, ui->BackKey_2->text());
}

void Buttoninterface::on_ForWardKey_clicked(bool checked)
{
    assignFunction(checked, true, MouseButton, 16, 0, ui->ForWardKey->text());
}

void Buttoninterface::on_DPI_2_clicked(bool checked)
{
    assignFunction(checked, true, ReportRateSwitch, 0, 0, ui->DPI_2->text());
}

void Buttoninterface::on_DPI_5_clicked(bool checked)
{
    assignFunction(checked, true, Disabled, 0, 0, ui->DPI_5->text());
}

// This and the next two pass false for clear because their buttons are themselves in
// functionGroup.
void Buttoninterface::on_VolumeUp_8_clicked(bool checked)
{
    assignFunction(checked, false, DpiSwitch, 1, 0, ui->VolumeUp_8->text());
}

void Buttoninterface::on_VolumeUp_9_clicked(bool checked)
{
    assignFunction(checked, false, DpiSwitch, 2, 0, ui->VolumeUp_9->text());
}

void Buttoninterface::on_VolumeUp_10_clicked(bool checked)
{
    assignFunction(checked, false, DpiSwitch, 3, 0, ui->VolumeUp_10->text());
}

// Stores the interval as p1 and the count as p2, from the members the dialog last filled.
void Buttoninterface::on_DPI_6_clicked(bool checked)
{
    assignFunction(checked, true, FireKeyKind, fireInterval, fireCount, ui->DPI_6->text());
}

// Asks for interval and count, keeps them in the members and hands over to the slot above.
// Cancelling leaves the key and the members unchanged.
void Buttoninterface::on_DPI_6_clicked()
{
    // An offline mouse closes the panel without a dialog, except while the page is being filled.
    if (!UsbFinderC_GetDeviceOnLine(devicePath.constData()) && !keyPageLoading) {
        ui->stackedWidget->setCurrentWidget(ui->page);
        ui->stackedWidget_2->setCurrentWidget(ui->page_9);
        return;
    }
    // With no row selected key 0 merely supplies the dialog's starting values; assignFunction asks
    // for the selection again and then stores nothing.
    int key = selectedKey();
    if (key < 0)
        key = 0;
    const QToolButton *row = keyRow(key);
    // Recognised by its label, so a key that already fires rapidly opens with its own values and
    // another key with 10 and 3.
    const bool fireKeyAlready = row && row->text() == ui->DPI_6->text();
    FireKey dialog(nullptr);
    // The mirrors read a key they do not hold as 0; the dialog's bounds take care of it.
    dialog.SetInterval(fireKeyAlready ? keyParam1(key) : 10);
    dialog.SetCount(fireKeyAlready ? keyParam2(key) : 3);
    placeDialogOver(&dialog, this, -50, -70);
    runModal(&dialog);
    if (!dialog.confirmed)
        return;
    // Kept beyond this key: macroKeyFallback uses the same two values for a key whose fallback is
    // the fire key.
    fireInterval = dialog.interval;
    fireCount = dialog.count;
    on_DPI_6_clicked(true);
}

void Buttoninterface::on_DPI_8_clicked()
{
    // Taken before the dialog opens, so the combination goes to the key selected at the click. A
    // -1 is turned away by BindKeyCombination.
    const int key = selectedKey();
    GroupKey dialog(nullptr);
    placeDialogOver(&dialog, this, -50, -70);
    runModal(&dialog);
    if (dialog.confirmed)
        BindKeyCombination(key, dialog.keyText);
}

// Stores the combination written in text for the key. A bad key, unknown name or refused write
// leaves row and mirrors as they were; the panel is reset in each case.
void Buttoninterface::BindKeyCombination(int key, const QString &text)
{
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    ClearFunctionButtons();
    // A name no key has would be stored as usage 0: nothing is written for it.
    if (key >= 0 && key < RowCount && KeyCodec::IsCombinationText(text)) {
        const KeyEventsRecord record = KeyCodec::BuildKeyCombination(key, text);
        if (SetFlashKeyEvents(key, KeyFunction { KeyEvents, 0, 0 }, record)) {
            SetKeyFunction(key, KeyEvents, 0, 0);
            // What the record holds: a fourth name and later ones are not stored.
            keyRow(key)->setText(KeyCodec::CombinationText(record));
        }
    }
    // Unlike assignFunction this leaves the panel open, on its resting page.
    ui->stackedWidget->setCurrentWidget(ui->page_2);
    setScrollBarWidth(true);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
}

// Gives a key the multimedia function that selector names. Row and mirrors change after the device
// has taken it; nothing is stored for a key outside the rows or an unknown selector.
void Buttoninterface::BindConsumerKey(int key, int selector)
{
    const ConsumerKey *media
        = selector >= 0 && selector <= 0xFF ? KeyCodec::FindConsumerKey(selector) : nullptr;
    // The range test above keeps a selector such as 0x1CD from being looked up at all, so no
    // larger number can pass for a one-byte one.
    if (!media || key < 0 || key >= RowCount)
        return;
    if (!SetFlashKeyEvents(key, KeyFunction { KeyEvents, 0, 0 }, KeyCodec::BuildConsumerKey(media->usage)))
        return;
    SetKeyFunction(key, KeyEvents, 0, 0);
    keyRow(key)->setText(caption(media->button));
}

// The row slots pass the device's key, not the row number. The second argument keeps the list's
// scroll bar: true for key 0 and keys 6 to 11, false for keys 1 to 5.
void Buttoninterface::on_FireKey_clicked()
{
    selectKey(0, true);
}

void Buttoninterface::on_RightKey_clicked()
{
    selectKey(1, false);
}

void Buttoninterface::on_BackKey_clicked()
{
    selectKey(2, false);
}

// Fourth row, key 4; on_TopMusic_clicked below is the fifth row and key 3. Swapping them would
// write to the wrong key, since rowOfKey and keyOfRow cross here too.
void Buttoninterface::on_StartPause_clicked()
{
    selectKey(4, false);
}

void Buttoninterface::on_TopMusic_clicked()
{
    selectKey(3, false);
}

void Buttoninterface::on_BackMusic_clicked()
{
    selectKey(5, false);
}

void Buttoninterface::on_Button7_clicked()
{
    selectKey(6, true);
}

void Buttoninterface::on_Button8_clicked()
{
    selectKey(7, true);
}

void Buttoninterface::on_Button9_clicked()
{
    selectKey(8, true);
}

void Buttoninterface::on_Button10_clicked()
{
    selectKey(9, true);
}

void Buttoninterface::on_Button11_clicked()
{
    selectKey(10, true);
}

void Buttoninterface::on_Button12_clicked()
{
    selectKey(11, true);
}

// Opens the panel for a key unless that would let the user lose the last left click. With two
// left-click rows either may be changed; with one, choosing that row shows a notice instead.
void Buttoninterface::selectKey(int key, bool wide)
{
    // Rows are compared by label, so the entry and the rows must carry the text of the same
    // language.
    const QString leftClick = ui->LeftKey_3->text();
    int leftClickKeys = 0;
    for (QAbstractButton *row : keyListGroup->buttons())
        leftClickKeys += row->text() == leftClick ? 1 : 0;
    // The last key that clicks left cannot be given another function.
    if (leftClickKeys == 1 && keyRow(key)->text() == leftClick) {
        ui->stackedWidget->setCurrentWidget(ui->page);
        ui->stackedWidget_2->setCurrentWidget(ui->page_9);
        // The click has already checked the row. Unchecking it makes selectedKey return -1, so a
        // later choice cannot reach the protected key.
        keyListGroup->setExclusive(false);
        for (QAbstractButton *row : keyListGroup->buttons())
            row->setChecked(false);
        keyListGroup->setExclusive(true);
        LeftButtonOnly notice(nullptr);
        placeDialogOver(&notice, this, -50, -70);
        runModal(&notice);
        return;
    }
    setScrollBarWidth(wide);
    showFunctionOf(key);
}

// Opens the panel on the sub-page, category and entry of the key's present function and scrolls
// the lists to them. It works from the mirrors, apart from KeyEvents, and writes nothing to the
// device.
void Buttoninterface::showFunctionOf(int key)
{
    // Before the first image the mirrors hold no key: the panel opens on no entry
    // rather than on the "no function" a missing key reads as.
    if (key >= mirroredKeys()) {
        ClearFunctionButtons();
        ui->stackedWidget->setCurrentWidget(ui->page_2);
        ui->stackedWidget_2->setCurrentWidget(ui->page_9);
        return;
    }
    const int kind = keyKind(key);
    const int c = keyParam1(key);
    QWidget *subPage = nullptr;
    QAbstractButton *category = nullptr;
    const char *entry = nullptr;
    // Scroll positions are whole steps of ListStep: 135 is nine entries of 15 pixels, 75 is five.
    // Moving an entry in the first column means changing its number here.
    int categoryScroll = 0;
    // -1 means the function is not a KeyEvents one, and the DPI list is scrolled instead.
    int mediaScroll = -1; // kind 5 only
    auto byParam = [&](std::initializer_list<std::pair<int, const char *>> choices) {
        for (const auto &choice : choices)
            if (choice.first == c)
                entry = choice.second;
    };
    switch (kind) {
    case Disabled:
        subPage = ui->page_9;
        category = ui->DPI_5;
        categoryScroll = 135;
        break;
    case MouseButton: {
        subPage = ui->page_9;
        const std::pair<int, QAbstractButton *> buttons[] = { { 1, ui->LeftKey_3 }, { 2, ui->RightKey_3 },
            { 4, ui->MidKey }, { 8, ui->BackKey_2 }, { 16, ui->ForWardKey } };
        // A p1 of 4 is found at i = 2, which checks MidKey and scrolls by 30. A p1 matching none
        // opens the page with no category newly checked.
        for (int i = 0; i < 5; ++i) {
            if (buttons[i].first == c) {
                category = buttons[i].second;
                categoryScroll = ListStep * i;
            }
        }
        break;
    }
    case DpiSwitch:
        subPage = ui->page_7;
        category = ui->DPI_7;
        categoryScroll = 195;
        byParam({ { 1, "VolumeUp_8" }, { 2, "VolumeUp_9" }, { 3, "VolumeUp_10" } });
        break;
    case HorizontalScroll:
        subPage = ui->page_4;
        category = ui->DPI_11;
        categoryScroll = 150;
        byParam({ { 1, "VolumeUp_2" }, { 2, "VolumeDown_2" } });
        break;
    case FireKeyKind:
        subPage = ui->page_9;
        category = ui->DPI_6;
        categoryScroll = 105;
        break;
    case KeyEvents: {
        // The label and the panel classify a record alike.
        const KeyEventsRecord record = SettingsImage::snapshot().keyEvents[key];
        const QVector<ConsumerKey> &media = KeyCodec::ConsumerKeys();
        const ConsumerKey *function = KeyCodec::ConsumerKeyOf(record);
        if (function) {
            subPage = ui->page_3;
            category = ui->DPI_12;
            categoryScroll = 240;
            entry = function->button;
            // The subtraction is valid because the pointer lies in the very array that
            // ConsumerKeys() returns. The third function has index 2 and scrolls by 30; KeyCodec
            // must keep handing out pointers into that table.
            mediaScroll = ListStep * int(function - media.constData());
        } else {
            subPage = ui->page_9;
            category = ui->DPI_8;
            categoryScroll = 120;
            mediaScroll = 0;
        }
        break;
    }
    // Sets no entry: the macro's button is found by its label further down.
    case MacroKind:
        subPage = ui->page_5;
        category = ui->DPI_10;
        categoryScroll = 225;
        break;
    case ReportRateSwitch:
        subPage = ui->page_9;
        category = ui->DPI_2;
        categoryScroll = 75;
        break;
    case LightToggle:
        subPage = ui->page_6;
        category = ui->DPI_9;
        categoryScroll = 180;
        byParam({ { 0, "VolumeUp_4" }, { 1, "VolumeUp_5" }, { 3, "VolumeUp_6" }, { 4, "VolumeUp_7" } });
        break;
    case ProfileSwitch:
        subPage = ui->page_9;
        category = ui->DPI_3;
        categoryScroll = 90;
        break;
    case DpiLock: {
        subPage = ui->page_8;
        category = ui->DPI_4;
        categoryScroll = 225;
        // The code must convert to one of the listed DPI values exactly for an entry to be
        // checked; another value opens the page without a new mark.
        const int dpi
            = KeyCodec::SensorCodeToDpi(sensorDefines, ConfigTable::sensor(currentDevice.driveIndex), c);
        for (const auto &lock : dpiLocks)
            if (lock.first == dpi)
                entry = lock.second;
        break;
    }
    case VerticalScroll:
        subPage = ui->page_10;
        category = ui->DPI_13;
        categoryScroll = 150;
        byParam({ { 1, "VolumeUp_14" }, { 2, "VolumeDown_14" } });
        break;
    default:
        break;
    }
    // A kind the page does not know leaves both stacks where they were.
    if (subPage) {
        ui->stackedWidget->setCurrentWidget(ui->page_2);
        ui->stackedWidget_2->setCurrentWidget(subPage);
    }
    // setChecked does not emit clicked, so marking the present function does not assign it again.
    // The same holds for the entry and the macro button below.
    if (category)
        category->setChecked(true);
    if (entry) {
        if (auto *b = findChild<QAbstractButton *>(QLatin1String(entry)))
            b->setChecked(true);
    }
    if (kind == MacroKind) {
        // The label is compared as prefix plus name with each button; a zero character left in it
        // would spoil the match.
        QString label = keyRow(key)->text();
        label.remove(QChar(0));
        for (int p = 0; p < macroButtons.size(); ++p) {
            if (macroLabelPrefix + macroButtons.at(p)->text() == label) {
                macroButtons.at(p)->setChecked(true);
                // One step past the macro's own place: the first macro scrolls by 15, the third by
                // 45.
                ui->scrollArea_7->verticalScrollBar()->setValue(ListStep * (p + 1));
            }
        }
    }
    if (mediaScroll >= 0) {
        ui->scrollArea_3->verticalScrollBar()->setValue(mediaScroll);
    } else {
        // Stays 0 when no DPI lock is checked, which puts the list at its top; a check on the
        // fourth entry gives 45.
        int lockRow = 0;
        for (int i = 0; i < int(std::size(dpiLocks)); ++i) {
            const auto *b = findChild<QAbstractButton *>(QLatin1String(dpiLocks[i].second));
            if (b && b->isChecked())
                lockRow = i;
        }
        ui->scrollArea_10->verticalScrollBar()->setValue(ListStep * lockRow);
    }
    ui->scrollArea_4->verticalScrollBar()->setValue(categoryScroll);
}

// This and the other page-switching slots only show a sub-page; nothing is stored until an entry
// on it is chosen.
void Buttoninterface::on_DPI_13_clicked()
{
    ui->stackedWidget_2->setCurrentWidget(ui->page_10);
}

void Buttoninterface::on_DPI_11_clicked()
{
    ui->stackedWidget_2->setCurrentWidget(ui->page_4);
}

void Buttoninterface::on_DPI_4_clicked()
{
    ui->stackedWidget_2->setCurrentWidget(ui->page_8);
}

void Buttoninterface::on_DPI_9_clicked()
{
    ui->stackedWidget_2->setCurrentWidget(ui->page_6);
}

void Buttoninterface::on_DPI_7_clicked()
{
    ui->stackedWidget_2->setCurrentWidget(ui->page_7);
}

void Buttoninterface::on_DPI_12_clicked()
{
    ui->stackedWidget_2->setCurrentWidget(ui->page_3);
}

// Opens the macro list, or explains that a macro has to be made first and leaves the panel on its
// resting page.
void Buttoninterface::on_DPI_10_clicked()
{
    // The macro list has buttons only once a macro exists.
    if (macroButtons.isEmpty()) {
        ui->stackedWidget_2->setCurrentWidget(ui->page_9);
        MakeMacro notice(nullptr);
        placeDialogOver(&notice, this, -50, -70);
        runModal(&notice);
        return;
    }
    ui->stackedWidget_2->setCurrentWidget(ui->page_5);
}

// Marks the list row that belongs to a spot on the picture. row counts from 1 and must lie in 1 to
// 12, as it indexes keyOfRow unchecked. Spot 4 marks key 4, the StartPause row, and scrolls by 60.
// Marking does not emit clicked, so the panel is not opened.
void Buttoninterface::markRowOfHotspot(int row)
{
    // Raises the offline notice itself; the row is marked either way.
    CheckDeviceOnLine();
    if (QToolButton *button = keyRow(keyOfRow[row - 1]))
        button->setChecked(true);
    ui->scrollArea_11->verticalScrollBar()->setValue(20 * (row - 1));
}

void Buttoninterface::on_Number1_clicked()
{
    markRowOfHotspot(1);
}

void Buttoninterface::on_Number2_clicked()
{
    markRowOfHotspot(2);
}

void Buttoninterface::on_Number3_clicked()
{
    markRowOfHotspot(3);
}

void Buttoninterface::on_Number4_clicked()
{
    markRowOfHotspot(4);
}

void Buttoninterface::on_Number5_clicked()
{
    markRowOfHotspot(5);
}

void Buttoninterface::on_Number6_clicked()
{
    markRowOfHotspot(6);
}

void Buttoninterface::on_Number7_clicked()
{
    markRowOfHotspot(7);
}

void Buttoninterface::on_Number8_clicked()
{
    markRowOfHotspot(8);
}

void Buttoninterface::on_Number9_clicked()
{
    markRowOfHotspot(9);
}

void Buttoninterface::on_Number10_clicked()
{
    markRowOfHotspot(10);
}

void Buttoninterface::on_Number11_clicked()
{
    markRowOfHotspot(11);
}

void Buttoninterface::on_Number12_clicked()
{
    markRowOfHotspot(12);
}

// Leaves no row checked, so selectedKey returns -1 and a choice in the panel is stored nowhere;
// then it closes the panel.
void Buttoninterface::clearKeySelection()
{
    keyListGroup->setExclusive(false);
    for (QAbstractButton *row : keyListGroup->buttons())
        row->setChecked(false);
    keyListGroup->setExclusive(true);
    closeFunctionPanel();
}

void Buttoninterface::clearHotspots()
{
    hotspotGroup->setExclusive(false);
    for (QAbstractButton *hotspot : hotspotGroup->buttons())
        hotspot->setChecked(false);
    hotspotGroup->setExclusive(true);
}

// Handles presses that no child widget took. It works in two stages: first it may close the panel,
// then it reads the stacks again and decides whether the selection goes. The second reading is
// needed because the first stage may just have changed them.
void Buttoninterface::mousePressEvent(QMouseEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || event->button() != Qt::LeftButton)
        return;
    // Geometries are compared as stored, relative to their parents, edges included.
    const QPoint p = event->pos();
    // The panel is tested with this point, 340 pixels higher, where the press itself would not fit
    // the panel's stored geometry.
    const QPoint above(p.x(), p.y() - 340);
    auto contains = [](const QWidget *w, const QPoint &point) {
        // QRect::right() is left plus width minus 1, so the added 1 takes in the far edge: a
        // widget at 10 with width 100 accepts x from 10 to 110.
        const QRect r = w->geometry();
        return point.x() >= r.left() && point.x() <= r.right() + 1 && point.y() >= r.top()
            && point.y() <= r.bottom() + 1;
    };
    const bool resting = ui->stackedWidget_2->currentWidget() == ui->page_9;
    // Index 0 is the closed page. With a sub-page showing, a press outside groupBox closes the
    // panel; with the resting page showing, it must miss both the key list and the panel.
    if (ui->stackedWidget->currentIndex() != 0) {
        if (!resting && !contains(ui->groupBox, p))
            closeFunctionPanel();
        else if (resting && !contains(ui->scrollArea_11, p) && !contains(ui->stackedWidget, above))
            closeFunctionPanel();
    }
    const bool open = ui->stackedWidget->currentIndex() != 0;
    const bool atRest = ui->stackedWidget_2->currentWidget() == ui->page_9;
    if (!open && atRest) {
        if (!contains(ui->scrollArea_11, p) || contains(ui->stackedWidget, above))
            clearKeySelection();
    } else if (open && atRest) {
        if (!contains(ui->groupBox, p))
            clearKeySelection();
    } else if (open) {
        // Reached with a sub-page still open; the press must miss the list and both stacks for the
        // selection to be dropped.
        if (!contains(ui->scrollArea_11, p) && !contains(ui->stackedWidget, p)
            && !contains(ui->stackedWidget_2, p))
            clearKeySelection();
    }
    // The spots can overlap, so Number1 counts as hit only where none of spots 2 to 6 covers the
    // point. Any other press clears the marks on the picture.
    bool onOtherHotspot = false;
    for (const QWidget *hotspot : { ui->Number2, ui->Number3, ui->Number4, ui->Number5, ui->Number6 })
        onOtherHotspot = onOtherHotspot || contains(hotspot, p);
    if (!(contains(ui->Number1, p) && !onOtherHotspot))
        clearHotspots();
    // A press on the mouse picture drops the selection whatever the stages above decided.
    if (contains(ui->widget, p))
        clearKeySelection();
}

// The order in which the page walks its keys (rows 4 and 5 show keys 4 and 3).
static const int macroKeyOrder[Buttoninterface::RowCount] = { 0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11 };

// Builds the device's record from the macro's file. ok is the one sign of success: a refused name,
// an unreadable file or disabled input gives a zeroed record, which must not be stored as a macro.
MacroRecord Buttoninterface::LoadMacroRecord(const QString &name, int /*key*/, bool &ok) const
{
    ok = false;
    MacroRecord record;
    std::memset(&record, 0, sizeof record);
    if (!uiInputEnabled)
        return record;
    // load() refuses a name that breaks the name rule before it becomes a path.
    const std::optional<MacroFile::Contents> contents = MacroFile::load(name, MacroFolder::path());
    if (!contents)
        return record;
    ok = true;
    return MacroFile::recordFromSteps(name, contents->steps);
}

// Returns the repeat number as text, and "0" when the file gives none, so the callers' toInt has a
// number to read.
QString Buttoninterface::ReadMacroRepeatCount(const QString &name) const
{
    const std::optional<int> mode = MacroFile::loadRepeatMode(name, MacroFolder::path());
    return mode ? QString::number(*mode) : QStringLiteral("0");
}

// A key can still hold a macro's record after getting another function, so the name alone does not
// prove it is in use; the kind must be MacroKind too. The result follows the page's rows: holding
// keys 3 and 4 come out as 4, 3. Keys past the twelfth are not listed.
QList<int> Buttoninterface::keysBoundTo(const FlashDataMap &image, const QString &name) const
{
    const QList<int> holding = MacroFile::keysHolding(image, name);
    QList<int> keys;
    for (int key : macroKeyOrder) {
        if (holding.contains(key) && image.keyFunction[key].kind == MacroKind)
            keys.append(key);
    }
    return keys;
}

// Binds the clicked macro to the selected key: name from the button, steps and repeat count from
// the file, function and record stored in one call. If the file cannot be read or no row is
// selected, nothing is stored and the panel closes.
void Buttoninterface::slotButtonClicked(bool checked)
{
    if (!checked)
        return;
    auto *button = qobject_cast<QAbstractButton *>(sender());
    const QString name = button ? button->text() : QString();
    const int key = selectedKey();
    bool ok = false;
    const MacroRecord record = LoadMacroRecord(name, key, ok);
    if (ok && key >= 0) {
        // Cut to the low byte before it is used, so the mirror holds the same number as the stored
        // byte: 300 becomes 44 in both.
        const int repeat = ReadMacroRepeatCount(name).toInt() & 0xFF;
        const KeyFunction function { uint8_t(MacroKind), uint8_t(key), uint8_t(repeat) };
        if (SetFlashKeyMacro(key, function, record)) {
            keyRow(key)->setText(macroLabelPrefix + name);
            SetKeyFunction(key, MacroKind, key, repeat);
        }
    }
    closeFunctionPanel();
}

// Chooses what a key does once its macro is gone, in three steps: a default list of three values
// with a known usage in the last, a list of four with a combination in the last, else the fixed
// table. It fills function and events but stores nothing.
void Buttoninterface::macroKeyFallback(
    int key, const QStringList &keyDefault, KeyFunction &function, KeyEventsRecord &events) const
{
    // Zeroed first, so a key that falls back to the table keeps no events from earlier.
    std::memset(&events, 0, sizeof events);
    bool ok = false;
    // The third value is read as hexadecimal, "0x00CD" giving 205. Text that is no number also
    // reads as 0, so ok is tested along with the pointer; it stays false when the list has another
    // length.
    const ConsumerKey *media
        = keyDefault.size() == 3 ? KeyCodec::FindConsumerKey(keyDefault.at(2).toInt(&ok, 16)) : nullptr;
    if (ok && media) {
        function = { uint8_t(KeyEvents), 0, 0 };
        events = KeyCodec::BuildConsumerKey(media->usage);
        return;
    }
    if (keyDefault.size() == 4) {
        function = { uint8_t(KeyEvents), 0, 0 };
        events = KeyCodec::BuildKeyCombination(key, keyDefault.at(3));
        return;
    }
    // The fixed fallback of each key; a default that fits no form leaves no key on a
    // macro that is gone. Keys past the rows have none and are disabled.
    static const std::pair<int, int> fallback[RowCount]
        = { { MouseButton, 1 }, { MouseButton, 2 }, { MouseButton, 4 }, { MouseButton, 8 },
              { MouseButton, 16 }, { DpiSwitch, 1 }, { DpiSwitch, 2 }, { DpiSwitch, 3 },
              { ReportRateSwitch, 0 }, { ReportRateSwitch, 0 }, { FireKeyKind, 10 }, { Disabled, 0 } };
    // The image has more keys than the page has rows, so a key from 12 up must not index the
    // table. Key 4 gets mouse button 16, key 12 is disabled.
    const int kind = key < RowCount ? fallback[key].first : int(Disabled);
    int p1 = key < RowCount ? fallback[key].second : 0;
    int p2 = 0;
    if (kind == FireKeyKind) {
        // The rapid-fire values the page last set.
        p1 = fireInterval;
        p2 = fireCount;
    }
    function = { uint8_t(kind), uint8_t(p1), uint8_t(p2) };
}

// Takes a deleted macro off the keys. The device is changed first in one write; rows and mirrors
// follow only if it succeeded, while selection and panel are reset in either case.
void Buttoninterface::SlotDeleteMacroButton(QString MacroName)
{
    QString name = MacroName.remove(QChar(0));
    // The macro may arrive as its bare name or as a row's label; the prefix is taken off so both
    // lead to the same records.
    if (!macroLabelPrefix.isEmpty() && name.startsWith(macroLabelPrefix))
        name = name.mid(macroLabelPrefix.size());
    const FlashDataMap image = SettingsImage::snapshot();
    // holding is every key with the macro's record, bound only those that run it. Both are worked
    // out before the change, which clears the names they are found by.
    const QList<int> holding = MacroFile::keysHolding(image, name);
    const QList<int> bound = keysBoundTo(image, name);
    QStringList defaults[RowCount];
    // The model's parameters count keys from 1, the array from 0, so number 6 fills defaults[5].
    // Only lists that begin with "0x05", the KeyEvents kind, are kept; other keys stay empty and
    // get the fixed fallback.
    for (int number = 1; number <= 6; ++number) {
        const QStringList list = ConfigTable::keyParam(currentDevice.driveIndex, number);
        if (list.value(0) == QLatin1String("0x05"))
            defaults[number - 1] = list;
    }
    // Every record of the macro goes, bound or left behind, and each bound key takes its
    // fallback, all in one write: offline the keys keep their macro, with one notice.
    FlashDataMap changed = image;
    // A leftover record is cleared without touching the key's function, because that key is doing
    // something else by now.
    for (int key : holding) {
        std::memset(&changed.macro[key], 0, sizeof(MacroRecord));
        if (image.keyFunction[key].kind == MacroKind)
            macroKeyFallback(key, key < RowCount ? defaults[key] : QStringList(), changed.keyFunction[key],
                changed.keyEvents[key]);
    }
    // An unused macro needs no write, so deleting one while the mouse is away raises nothing here.
    if (!holding.isEmpty() && SetFlashKeyRecords(changed, holding)) {
        // Read again after the write, because ShowKeyFunction takes a fallback's key events from
        // the image.
        const FlashDataMap now = SettingsImage::snapshot();
        for (int key : bound) {
            const KeyFunction &function = changed.keyFunction[key];
            SetKeyFunction(key, function.kind, function.p1, function.p2);
            ShowKeyFunction(key, function.kind, function.p1, function.p2, now);
        }
    }
    keyListGroup->setExclusive(false);
    for (QAbstractButton *row : keyListGroup->buttons())
        row->setChecked(false);
    keyListGroup->setExclusive(true);
    closeFunctionPanel();
}

// Changes the name inside each record that holds the macro; steps and functions stay. Leftover
// records are renamed too, so a later delete still finds them, but only rows that run the macro
// get a new label.
void Buttoninterface::SlotMacroRename(QString MacroName, QString NewName)
{
    const QString name = MacroName.remove(QChar(0));
    const QString newName = NewName.remove(QChar(0));
    const FlashDataMap image = SettingsImage::snapshot();
    const QList<int> holding = MacroFile::keysHolding(image, name);
    if (holding.isEmpty())
        return;
    // The one encoder of the name field: cut to 30 bytes on a whole character.
    const QByteArray field = MacroFolder::nameFieldBytes(newName);
    FlashDataMap changed = image;
    for (int key : holding) {
        MacroRecord &record = changed.macro[key];
        // Cleared before the copy so that a shorter name leaves no tail: "xy" written over
        // "abcdef" would otherwise read "xycdef".
        std::memset(record.name, 0, sizeof record.name);
        std::memcpy(record.name, field.constData(), size_t(field.size()));
        // Counts bytes, not characters: a name of two Chinese characters of three bytes each has
        // length 6.
        record.nameLength = uint8_t(field.size());
    }
    // All keys in one write; a refusal leaves every key, and its row, on the old name.
    if (!SetFlashKeyRecords(changed, holding))
        return;
    // Looked up under the new name in the edited copy, since the old name no longer occurs there.
    for (int key : keysBoundTo(changed, newName)) {
        if (QToolButton *row = keyRow(key))
            row->setText(macroLabelPrefix + newName);
    }
}

// Passes an edited macro on to the keys that run it: index 0 asks for the steps to be downloaded,
// 1 stores the repeat count, and other values do nothing.
void Buttoninterface::SlotUpDataMacro(QString MacroName, int index)
{
    const QList<int> keys = keysBoundTo(SettingsImage::snapshot(), MacroName);
    if (index == 0) {
        // The editor finishes writing its file first; the keys were fixed before the wait.
        waitProcessingEvents(1500);
        for (int key : keys)
            emit PostMsg::Instance()->SigMacroDownLoadData(MacroName, key);
    } else if (index == 1) {
        // Read once for all keys, so they get the same count.
        const int repeat = ReadMacroRepeatCount(MacroName).toInt() & 0xFF;
        for (int key : keys) {
            // Taken anew for each key, so the write for one key is already in the image when the
            // next one is built. Only p2 changes; the key's macro record is stored again as it is.
            const FlashDataMap image = SettingsImage::snapshot();
            KeyFunction function = image.keyFunction[key];
            function.p2 = uint8_t(repeat);
            SetFlashKeyMacro(key, function, image.macro[key]);
        }
    }
}

// Runs when the user picks a profile, not when the program sets the index. The switch is tried
// only if the mouse is there or the page is filling; on any failure the list goes back and the
// offline notice is raised.
void Buttoninterface::on_ProjectChoose_activated(int index)
{
    const bool online = UsbFinderC_GetDeviceOnLine(devicePath.constData());
    // While the page fills, the device's own choice is passed on even when it is away.
    if ((online || keyPageLoading) && SettingsImage::switchProfile(index)) {
        emit PostMsg::Instance()->SigAddConfig(ui->ProjectChoose->currentText());
        return;
    }
    // Offline or refused: the list shows the profile the mouse still has.
    {
        // Putting the old choice back is no new choice, so the list's listeners are not told.
        const QSignalBlocker blocker(ui->ProjectChoose);
        ui->ProjectChoose->setCurrentIndex(ui->ProjectChoose->previousIndex);
    }
    emit PostMsg::Instance()->SigMouseOffLineo(0);
}

void Buttoninterface::showKeyPageNotice(const QString &text)
{
    SameMacro notice;
    notice.SetMessageText(text);
    placeDialogOver(&notice, this);
    runModal(&notice);
}

// Returns true only when the file has been written. Each failure shows its own notice first, so a
// caller need not report it again.
bool Buttoninterface::ExportConfigFile(
    QWidget * /*parent*/, const QString &fileName, const FlashDataMap &image)
{
    // The limit is on UTF-8 bytes, not characters: an id of 11 bytes passes, one of 12 is refused
    // before a file is touched.
    const QString sensor = ConfigTable::sensor(currentDevice.driveIndex);
    // The field holds 11 bytes and its closing zero; a longer id could never be imported.
    if (sensor.toUtf8().size() >= 12) {
        showKeyPageNotice(languageText(LanguageTables::key, QStringLiteral("DialogExportSensorId")));
        return false;
    }
    if (!SettingsFile::write(fileName, image, sensor)) {
        showKeyPageNotice(languageText(LanguageTables::key, QStringLiteral("DialogExportFailed")));
        return false;
    }
    return true;
}

// Cancelling gives an empty name and writes nothing. "mouse" is saved as "mouse.bin", while
// "mouse.v2" already has an ending and is kept. The export's result is not needed, as it has shown
// its own notice.
void Buttoninterface::on_OutputData_clicked()
{
    QString fileName = chooseSaveFileName(
        this, QStringLiteral("FileSave"), QDir::homePath(), QStringLiteral("File(*.bin)"));
    if (fileName.isEmpty())
        return;
    // The import lists only "*.bin": a name given without an ending gets that one.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".bin");
    // The image of the last full read; the mouse need not be there.
    ExportConfigFile(this, fileName, SettingsImage::snapshot());
}

// Needs the mouse present, unlike the export, because the file's settings go to the device.
void Buttoninterface::on_ImportData_clicked()
{
    if (!UsbFinderC_GetDeviceOnLine(devicePath.constData())) {
        emit PostMsg::Instance()->SigMouseOffLineo(0);
        return;
    }
    // Stays set through the file dialog and the import. A cancelled choice also runs on to the
    // reset at the end; a return in between would leave the page marked busy.
    settingsBusy = true;
    const QString fileName = chooseOpenFileName(
        this, QStringLiteral("SelectFile"), QDir::homePath(), QStringLiteral("File(*.bin)"));
    if (!fileName.isEmpty()) {
        UpDataParam wait(nullptr);
        wait.StartTimer();
        // Path and request are handed over before runModal, as the dialog carries out the import
        // while it is shown.
        wait.importPath = fileName;
        wait.importRequested = true;
        placeDialogOver(&wait, this, -75, -65);
        runModal(&wait);
    }
    settingsBusy = false;
}
