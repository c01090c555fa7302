#include "widgets/keys/Buttoninterface.h"
#include "ui_Buttoninterface.h"

#include "core/codecs/KeyCodec.h"
#include "core/codecs/KeyKinds.h"
#include "core/devicelink/KeyMacroBindings.h"
#include "core/devicelink/SettingsFile.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFile.h"
#include "core/macro/MacroFolder.h"
#include "core/platform/AppName.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/Screen.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/PictureFile.h"
#include "hidusb/HIDUsb.h"
#include "io/WholeFile.h"
#include "widgets/common/DialogPlacement.h"
#include "widgets/common/DialogScope.h"
#include "widgets/common/InputUnderWay.h"
#include "widgets/common/ProcessFrame.h"
#include "widgets/common/StyleWhenShown.h"
#include "widgets/dialogs/LeftButtonOnly.h"
#include "widgets/dialogs/MakeMacro.h"
#include "widgets/dialogs/SameMacro.h"
#include "widgets/dialogs/UpDateWarning.h"
#include "widgets/keys/FireKey.h"
#include "widgets/keys/GroupKey.h"
#include "widgets/keys/KeyAssignments.h"
#include "widgets/keys/KeyFunctionPanel.h"
#include "widgets/keys/KeyPageSkin.h"
#include "widgets/keys/KeyPressGeometry.h"
#include "widgets/keys/KeyRows.h"
#include "widgets/keys/KeySettingsTransfer.h"
#include "widgets/platform/DialogSeam.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QtDebug>

using namespace KeyKinds;

namespace
{
// How long teardown waits for a worker pass before it gives the thread up.
const int WorkerStopLimitMs = 5000;
const int DebounceItems = 16;
const QString panelFont = QStringLiteral("微软雅黑");

QFont panelFontScaled(bool scaled)
{
    QFont font(panelFont, 9);
    if (scaled)
        font.setPointSizeF(font.pointSizeF() * ProcessFrame::fontScaleFactor(Screen::logicalDpiX()));
    return font;
}
} // namespace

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

    picturePath = PictureFile::skinFolder() + QStringLiteral("/Buttoninterface/");
    settingsDir = AppDataDir() + QStringLiteral("//usersetting/MainPage");
    WholeFile::makeFolder(settingsDir, AppDataDir());
    panel = std::make_unique<KeyFunctionPanel>(this, ui, sensorDefines, picturePath);
    transfer = std::make_unique<KeySettingsTransfer>(this, ui->ProjectChoose);
    pressGeometry = std::make_unique<KeyPressGeometry>(ui);
    rows = std::make_unique<KeyRows>(this, ui);
    assignments = std::make_unique<KeyAssignments>(this, ui, *rows, *panel, sensorDefines, sensorId);
    InitButtonGroups();
    assignments->connectEntries();
    // The start-up font pass scales this first build like every other font.
    panel->initMacroList(ConfigTable::colorTriple(ConfigTable::SkinColor::Button), panelFontScaled(false));
    ui->DPI_3->hide();
    ui->DPI_9->hide();
    setLanguageTexts(languageIndex);
    KeyPageSkin::apply(ui, picturePath, ConfigTable::colorTriple(ConfigTable::SkinColor::Button));
    sensorDefines.load(SensorTable::shippedPath());

    PostMsg::Connect(SIGNAL(SigUpDataLightUIButton(FlashDataMap)), this,
        SLOT(SlotUpDataButtonUIButton(FlashDataMap)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataConfigUI(int, int, bool)), this,
        SLOT(SlotUpDataConfigUI(int, int, bool)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigSelectMouseInfo(DeviceAllInfo)), this, SLOT(SlotDeviceOpened()));
    PostMsg::Connect(SIGNAL(SigUpDataButtonUIC(FlashDataMap)), this, SLOT(SlotUpDataButtonUIB(FlashDataMap)));
    PostMsg::Connect(SIGNAL(SigAddMacroButton()), this, SLOT(SlotAddMacroButton()));
    PostMsg::Connect(SIGNAL(SigDeleteMacroButton(QString)), this, SLOT(SlotDeleteMacroButton(QString)));
    PostMsg::Connect(SIGNAL(SigUpDataMacro(QString, int)), this, SLOT(SlotUpDataMacro(QString, int)));
    PostMsg::Connect(SIGNAL(SigMacroRename(QString, QString)), this, SLOT(SlotMacroRename(QString, QString)));
    PostMsg::Connect(SIGNAL(SigFormReset()), this, SLOT(SlotFormResetButton()), Qt::BlockingQueuedConnection);

    workerThread = new Worker(nullptr);

    // The panel starts closed, the debounce time on the resting page.
    ui->stackedWidget->setCurrentWidget(ui->page);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));

    // The page's title picture is decoded when the page first shows.
    StyleWhenShown::setStyleSheet(ui->groupBox,
        QStringLiteral("#groupBox {border: 0;background-image: url(") + picturePath
            + QStringLiteral("TiltleBack.png);}"));
    ui->groupBox_4->setStyleSheet(QStringLiteral("#groupBox_4 {border: 0;}"));
    ui->groupBox_2->setStyleSheet(QStringLiteral("#groupBox_2 {border: 0;}"));
    for (QWidget *area :
        std::initializer_list<QWidget *> { ui->scrollArea_4, ui->scrollArea_3, ui->scrollArea_7,
            ui->scrollArea_8, ui->scrollArea_10, ui->scrollArea_6, ui->scrollArea_9, ui->scrollArea_12 })
        area->setStyleSheet(QLatin1Char('#') + area->objectName() + QStringLiteral("{border: 0;}"));
}

Buttoninterface::~Buttoninterface()
{
    if (Worker *worker = StopWorker())
        worker->deleteLater();
    StopUsbChanged();
    delete ui;
}

Worker *Buttoninterface::StopWorker()
{
    Worker *worker = workerThread;
    workerThread = nullptr;
    if (worker)
        worker->Stop();
    // The poll could start another pass on a worker that is about to go.
    if (onlineTimer)
        onlineTimer->stop();
    // A worker pass or a library callback may be blocked in an emit to this page; cut
    // our connections and drop the pending calls first, or waiting below never ends.
    PostMsg::Detach(this);
    if (!worker)
        return nullptr;
    // The pass may also wait on another page's slot: deliver those calls while waiting,
    // since this thread is the one that runs them.
    QElapsedTimer waited;
    waited.start();
    bool stopped = worker->wait(10);
    while (!stopped && waited.elapsed() < WorkerStopLimitMs) {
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

void Buttoninterface::InitButtonGroups()
{
    rows->initKeyListGroup();
    panel->initGroups();
    rows->initHotspotGroup();
}

int Buttoninterface::keyKind(int key) const
{
    return rows->kind(key);
}

int Buttoninterface::keyParam1(int key) const
{
    return rows->param1(key);
}

int Buttoninterface::keyParam2(int key) const
{
    return rows->param2(key);
}

int Buttoninterface::mirroredKeys() const
{
    return rows->mirrored();
}

void Buttoninterface::fillFromImage(const FlashDataMap &image, PageFillSource source)
{
    const PageFill fill(keyPageLoading, keyPageRefreshed, source);
    // A dialog's answer would land on what the new image holds at its key: on another
    // profile or mouse.
    discardKeyDialog();
    // So would an entry's press held meanwhile, as it is let go, and a choice in a list
    // left open.
    endInputUnderWay(this);
    // So would the open panel's next entry when the image brings other functions: the
    // panel showed what the key held before, and the key may be the last left click
    // now. The user selects the key again. A read of the functions shown leaves the
    // panel open.
    if (!rows->mirrors(image, keyRowCount()))
        clearKeySelection();
    emit PostMsg::Instance()->SigLightToFrom(image.sleepTime * 10);
    sensorId = ConfigTable::sensor(currentDevice.driveIndex);
    showKeysOf(image);
    ui->DebunceButton->SetDebounce(image.debounceMs);
}

int Buttoninterface::keyRowCount() const
{
    // The page has twelve rows; the image holds sixteen keys. A model claiming more
    // keys than rows gets its first twelve.
    return qBound(0, ConfigTable::keyNumber(currentDevice.driveIndex), RowCount);
}

void Buttoninterface::showKeysOf(const FlashDataMap &image)
{
    const int keys = keyRowCount();
    rows->mirror(image, keys);
    for (int k = 0; k < keys; ++k)
        ShowKeyFunction(k, rows->kind(k), rows->param1(k), rows->param2(k), image);
}

void Buttoninterface::ShowKeyFunction(int key, int kind, int p1, int p2, const FlashDataMap &image)
{
    QToolButton *row = rows->row(key);
    if (!row)
        return;
    if (kind == MacroKind) {
        const MacroRecord &record = image.macro[key];
        row->setText(KeyFunctionPanel::literalCaption(
            macroLabelPrefix + MacroFolder::nameFromField(record.name, MacroRecord::MaxNameBytes)));
        KeyMacroBindings::keepMacroFile(image, key, p2);
        return;
    }
    if (const std::optional<QString> label = panel->labelOf(kind, p1, p2, image.keyEvents[key], sensorId))
        row->setText(*label);
}

void Buttoninterface::SlotUpDataButtonUIButton(FlashDataMap DataMap)
{
    fillFromImage(DataMap, PageFillSource::DeviceRead);
}

void Buttoninterface::SlotUpDataButtonUIB(FlashDataMap DataMap)
{
    fillFromImage(DataMap, PageFillSource::OtherCopy);
}

void Buttoninterface::SlotUpDataConfigUI(int ToTalItem, int SelectIndex, bool ItemEnable)
{
    transfer->showProfiles(ToTalItem, SelectIndex, ItemEnable);
}

void Buttoninterface::SlotDeviceOpened()
{
    // Until the opened mouse names its profile (it may be asleep), the list shows none
    // rather than the profile of the device opened before.
    transfer->showProfiles(0, 0, false);
}

void Buttoninterface::SlotAllLanguage(int index)
{
    const QFont categoryFont = panelFontScaled(languageApplied != 0);
    for (QWidget *entry : std::initializer_list<QWidget *> { ui->LeftKey_3, ui->RightKey_3, ui->MidKey,
             ui->BackKey_2, ui->ForWardKey, ui->DPI_2, ui->DPI_3, ui->DPI_6, ui->DPI_8, ui->DPI_5, ui->DPI_13,
             ui->DPI_11, ui->DPI_4, ui->DPI_9, ui->DPI_7, ui->DPI_12, ui->DPI_10 })
        entry->setFont(categoryFont);
    languageApplied = 1;
    setLanguageTexts(index);
    // Whatever the rows are labelled from: a mouse asleep with nothing cached has a list too.
    transfer->relabelProfiles();

    // The texts above put the rows' defaults back. The image read from the opened mouse
    // is what it holds, with every change taken since, also while it is away (asleep):
    // its cache is only written as the window leaves it, or when it has none. A mouse
    // online is labelled from its image also when its cache cannot be read (never
    // written, or refused); an image not read from the opened mouse is another
    // device's, and its cache counts then.
    FlashDataMap shown;
    if (KeyMacroBindings::shownImage(&shown)) {
        sensorId = ConfigTable::sensor(currentDevice.driveIndex);
        showKeysOf(shown);
    }
    emit PostMsg::Instance()->SigAddConfig(ui->ProjectChoose->currentText());
}

// Only the texts: the constructor puts them on before the skin, so styling measures
// the chosen language's words rather than the form's defaults (whose glyphs would pull
// in a large fallback font for nothing).
void Buttoninterface::setLanguageTexts(int index)
{
    ui->ImportData->setToolTip(QString());
    ui->ImportData->setText(languageText(LanguageTables::key, QStringLiteral("Import"), index));
    ui->OutputData->setToolTip(QString());
    ui->OutputData->setText(languageText(LanguageTables::key, QStringLiteral("Export"), index));

    panel->setLanguage(index);

    ui->label_3->setText(languageText(LanguageTables::key, QStringLiteral("DebounceTime"), index));
    macroLabelPrefix = languageText(LanguageTables::macro, QStringLiteral("MacroSeond"), index);
    transfer->setLanguage(index);
    for (int i = 0; i < DebounceItems; ++i)
        ui->DebunceButton->SetItemText(i, QStringLiteral("ms"));
}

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
    // device and the image stay as they are. The rows read it too, never what a mouse
    // shown before held.
    const PageFill fill(keyPageLoading, keyPageRefreshed, PageFillSource::OtherCopy);
    panel->showClosed();
    rows->mirrorFactory();
    // The table holds no macro and no key events.
    const FlashDataMap noImage {};
    for (int key = 0; key < rows->mirrored(); ++key)
        ShowKeyFunction(key, rows->kind(key), rows->param1(key), rows->param2(key), noImage);
    ui->DebunceButton->SetDebounce(8);
    emit PostMsg::Instance()->SigLightToFrom(60);
}

void Buttoninterface::SlotMouseIndex(int index)
{
    pressGeometry->placeHotspots(index);
    ui->widget->setStyleSheet(
        QStringLiteral("#widget{border:0px;background-position:center;background-repeat:no-repeat;"
                       "background-image: url(")
        + picturePath + QStringLiteral("mouse") + QString::number(index) + QStringLiteral(".png);}"));
}

void Buttoninterface::on_stackedWidget_currentChanged(int /*arg1*/)
{
    // The panel and the key list overlap: the closed panel lies under the list.
    if (ui->stackedWidget->currentWidget() == ui->page) {
        ui->scrollArea_11->raise();
        return;
    }
    panel->resetCategories();
    ui->stackedWidget->raise();
}

void Buttoninterface::on_stackedWidget_2_currentChanged(int /*arg1*/)
{
}

void Buttoninterface::on_LeftKey_3_clicked(bool checked)
{
    assignments->assign(checked, true, MouseButton, 1, 0, ui->LeftKey_3->text());
}

void Buttoninterface::on_RightKey_3_clicked(bool checked)
{
    assignments->assign(checked, true, MouseButton, 2, 0, ui->RightKey_3->text());
}

void Buttoninterface::on_MidKey_clicked(bool checked)
{
    assignments->assign(checked, true, MouseButton, 4, 0, ui->MidKey->text());
}

void Buttoninterface::on_BackKey_2_clicked(bool checked)
{
    assignments->assign(checked, true, MouseButton, 8, 0, ui->BackKey_2->text());
}

void Buttoninterface::on_ForWardKey_clicked(bool checked)
{
    assignments->assign(checked, true, MouseButton, 16, 0, ui->ForWardKey->text());
}

void Buttoninterface::on_DPI_2_clicked(bool checked)
{
    assignments->assign(checked, true, ReportRateSwitch, 0, 0, ui->DPI_2->text());
}

void Buttoninterface::on_DPI_5_clicked(bool checked)
{
    assignments->assign(checked, true, Disabled, 0, 0, ui->DPI_5->text());
}

void Buttoninterface::on_VolumeUp_8_clicked(bool checked)
{
    assignments->assign(checked, false, DpiSwitch, 1, 0, ui->VolumeUp_8->text());
}

void Buttoninterface::on_VolumeUp_9_clicked(bool checked)
{
    assignments->assign(checked, false, DpiSwitch, 2, 0, ui->VolumeUp_9->text());
}

void Buttoninterface::on_VolumeUp_10_clicked(bool checked)
{
    assignments->assign(checked, false, DpiSwitch, 3, 0, ui->VolumeUp_10->text());
}

void Buttoninterface::on_DPI_6_clicked(bool checked)
{
    assignments->assign(checked, true, FireKeyKind, fireInterval, fireCount, ui->DPI_6->text());
}

void Buttoninterface::on_DPI_6_clicked()
{
    if (!UsbFinderC_GetDeviceOnLine(devicePath.constData()) && !keyPageLoading) {
        panel->showClosed();
        return;
    }
    int key = rows->selectedKey();
    if (key < 0)
        key = 0;
    // By what the key holds: a row's caption may read alike for two functions, or
    // change with the language.
    const bool fireKeyAlready = rows->kind(key) == FireKeyKind;
    FireKey dialog(nullptr);
    // The mirrors read a key they do not hold as 0; the dialog's bounds take care of it.
    dialog.SetInterval(fireKeyAlready ? rows->param1(key) : 10);
    dialog.SetCount(fireKeyAlready ? rows->param2(key) : 3);
    if (!runKeyDialog(&dialog) || !dialog.confirmed)
        return;
    fireInterval = dialog.interval;
    fireCount = dialog.count;
    on_DPI_6_clicked(true);
}

void Buttoninterface::on_DPI_8_clicked()
{
    const int key = rows->selectedKey();
    GroupKey dialog(nullptr);
    if (runKeyDialog(&dialog) && dialog.confirmed)
        BindKeyCombination(key, dialog.keyText);
}

bool Buttoninterface::runKeyDialog(QDialog *dialog)
{
    const DialogScope scope(dialog);
    keyDialog = dialog;
    placeDialogOver(dialog, this, -50, -70);
    runModal(dialog);
    keyDialog = nullptr;
    return scope.holds();
}

void Buttoninterface::discardKeyDialog()
{
    // Rejected, the dialog ends unconfirmed.
    if (keyDialog)
        keyDialog->reject();
}

void Buttoninterface::BindKeyCombination(int key, const QString &text)
{
    assignments->bindCombination(key, text);
}

void Buttoninterface::BindConsumerKey(int key, int selector)
{
    assignments->bindConsumer(key, selector);
}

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

void Buttoninterface::selectKey(int key, bool wide)
{
    // The last key that clicks left cannot be given another function.
    if (rows->onlyLeftClick(key, ui->LeftKey_3->text())) {
        panel->showClosed();
        rows->uncheck();
        LeftButtonOnly notice(nullptr);
        notice.closeWhenTheDeviceIsLetGo();
        placeDialogOver(&notice, this, -50, -70);
        runModal(&notice);
        return;
    }
    panel->setScrollBarWidth(wide);
    showFunctionOf(key);
}

void Buttoninterface::showFunctionOf(int key)
{
    // Before the first image the mirrors hold no key: the panel opens on no entry
    // rather than on the "no function" a missing key reads as.
    if (key >= rows->mirrored()) {
        panel->clearChoice();
        ui->stackedWidget->setCurrentWidget(ui->page_2);
        ui->stackedWidget_2->setCurrentWidget(ui->page_9);
        return;
    }
    panel->openOn(key, rows->kind(key), rows->param1(key), rows->row(key)->text(), macroLabelPrefix);
}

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

void Buttoninterface::on_DPI_10_clicked()
{
    // The macro list has buttons only once a macro exists.
    if (!panel->hasMacros()) {
        ui->stackedWidget_2->setCurrentWidget(ui->page_9);
        MakeMacro notice(nullptr);
        notice.closeWhenTheDeviceIsLetGo();
        placeDialogOver(&notice, this, -50, -70);
        runModal(&notice);
        return;
    }
    ui->stackedWidget_2->setCurrentWidget(ui->page_5);
}

void Buttoninterface::markRowOfHotspot(int row)
{
    // Raises the offline notice itself; the row is marked either way.
    CheckDeviceOnLine();
    // The panel showed the function of the row checked before, and its entries write to
    // the checked row: a click on the row opens it again, past the left-click guard.
    panel->close();
    rows->markRowOfHotspot(row);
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


void Buttoninterface::clearKeySelection()
{
    rows->uncheck();
    panel->close();
}


void Buttoninterface::mousePressEvent(QMouseEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->pos();
    if (pressGeometry->closesPanel(p))
        panel->close();
    const KeyPressGeometry::Clears clears = pressGeometry->clearsAt(p);
    if (clears.selection)
        clearKeySelection();
    if (clears.hotspots)
        rows->uncheckHotspots();
    if (clears.selectionOnPicture)
        clearKeySelection();
}

void Buttoninterface::slotButtonClicked(bool checked)
{
    if (!checked)
        return;
    const QString name = KeyFunctionPanel::macroOfEntry(sender());
    const int key = rows->selectedKey();
    // Behind a link no macro file is read, so none is bound: the link is why.
    const QString linked = MacroFolder::linkedFolder();
    if (!linked.isEmpty()) {
        panel->close();
        UpDateWarning notice(nullptr);
        notice.SetMacroFolderLinkText(linked);
        placeDialogOver(&notice, this);
        runModal(&notice);
        return;
    }
    int repeat = 0;
    const bool bound = KeyMacroBindings::bind(key, name, repeat);
    if (bound) {
        rows->row(key)->setText(KeyFunctionPanel::literalCaption(macroLabelPrefix + name));
        rows->setFunction(key, MacroKind, key, repeat);
    }
    panel->close();
    // A macro whose file is gone or cannot be read goes to no key; the panel closing
    // alone would look as if it had. A refused write has told the user itself.
    if (!bound && uiInputEnabled && key >= 0 && !MacroFile::load(name, MacroFolder::path())) {
        SameMacro notice;
        notice.SetMessageText(languageText(LanguageTables::macro, QStringLiteral("DialogMacroFileFailed")));
        placeDialogOver(&notice, this);
        runModal(&notice);
    }
}

void Buttoninterface::SlotAddMacroButton()
{
    panel->rebuildMacroList(panelFontScaled(true));
}

void Buttoninterface::SlotDeleteMacroButton(QString MacroName)
{
    QString name = MacroName.remove(QChar(0));
    if (!macroLabelPrefix.isEmpty() && name.startsWith(macroLabelPrefix))
        name = name.mid(macroLabelPrefix.size());
    FlashDataMap changed;
    const QList<int> bound = KeyMacroBindings::unbind(name, fireInterval, fireCount, changed);
    if (!bound.isEmpty()) {
        const FlashDataMap now = SettingsImage::snapshot();
        for (int key : bound) {
            const KeyFunction &function = changed.keyFunction[key];
            rows->setFunction(key, function.kind, function.p1, function.p2);
            ShowKeyFunction(key, function.kind, function.p1, function.p2, now);
        }
    }
    clearKeySelection();
}

void Buttoninterface::SlotMacroRename(QString MacroName, QString NewName)
{
    const QString name = MacroName.remove(QChar(0));
    const QString newName = NewName.remove(QChar(0));
    for (int key : KeyMacroBindings::rename(name, newName)) {
        if (QToolButton *row = rows->row(key))
            row->setText(KeyFunctionPanel::literalCaption(macroLabelPrefix + newName));
    }
}

void Buttoninterface::SlotUpDataMacro(QString MacroName, int index)
{
    KeyMacroBindings::macroChanged(MacroName, index);
}

void Buttoninterface::on_ProjectChoose_activated(int index)
{
    transfer->chooseProfile(index);
}

void Buttoninterface::on_OutputData_clicked()
{
    transfer->exportSettings();
}

void Buttoninterface::on_ImportData_clicked()
{
    transfer->importSettings();
}
