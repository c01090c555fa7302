#include "keys/Buttoninterface.h"
#include "ui_Buttoninterface.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "devicelink/Worker.h"
#include "hidusb/HIDUsb.h"
#include "platform/AppPaths.h"
#include "settings/LanguageTables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtDebug>

namespace
{
// How long teardown waits for a worker pass before it gives the thread up.
const int WorkerStopLimitMs = 5000;
const int DebounceItems = 16;
} // namespace

Buttoninterface::Buttoninterface(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Buttoninterface)
{
    ui->setupUi(this);
    // The form cannot name the folder beside the executable; its one picture is set here.
    ui->stackedWidget->setStyleSheet(QStringLiteral("#stackedWidget{border-image: url(") + AppDir()
        + QStringLiteral("/Picture/Buttoninterface/按键活动页背景.png);}"));
    // The page offers six keys whatever the model; the form's rows 7 to 12 stay hidden.
    for (QWidget *extra :
        std::initializer_list<QWidget *> { ui->Number7, ui->Number8, ui->Number9, ui->Number10, ui->Number11,
            ui->Number12, ui->label_16, ui->label_17, ui->label_18, ui->label_19, ui->label_20, ui->label_21,
            ui->Button7, ui->Button8, ui->Button9, ui->Button10, ui->Button11, ui->Button12 })
        extra->hide();
    ui->DPI_3->hide();
    ui->DPI_9->hide();
    workerThread = new Worker(nullptr);

    PostMsg::Connect(SIGNAL(SigUpDataLightUIButton(FlashDataMap)), this,
        SLOT(SlotUpDataButtonUIButton(FlashDataMap)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataConfigUI(int, int, bool)), this,
        SLOT(SlotUpDataConfigUI(int, int, bool)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigFormReset()), this, SLOT(SlotFormResetButton()), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataButtonUIC(FlashDataMap)), this, SLOT(SlotUpDataButtonUIB(FlashDataMap)));
    // The panel starts closed, the debounce time on the resting page.
    ui->stackedWidget->setCurrentWidget(ui->page);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
}

Buttoninterface::~Buttoninterface()
{
    Worker *worker = workerThread;
    workerThread = nullptr;
    if (worker)
        worker->Stop();
    // The poll could start another pass on a worker that is about to be deleted.
    if (onlineTimer)
        onlineTimer->stop();
    // A worker pass or a library callback may be blocked in an emit to this page; cut
    // our connections and drop the pending calls first, or waiting below never ends.
    PostMsg::Detach(this);
    if (worker) {
        // The pass may also wait on another page's slot: deliver those calls while waiting,
        // since this thread is the one that runs them.
        QElapsedTimer waited;
        waited.start();
        bool stopped = worker->wait(10);
        while (!stopped && waited.elapsed() < WorkerStopLimitMs) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            stopped = worker->wait(10);
        }
        if (stopped) {
            worker->deleteLater();
        } else {
            // Deleting a running thread aborts the process; leaving it costs only memory at exit.
            qWarning("Buttoninterface: the worker did not stop; leaving it behind");
            onlineTimer = nullptr;
        }
    }
    StopUsbChanged();
    delete ui;
}

void Buttoninterface::fillFromImage(const FlashDataMap &image, PageFillSource source)
{
    const PageFill fill(keyPageLoading, keyPageRefreshed, source);
    ui->DebunceButton->SetDebounce(image.debounceMs);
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
    ui->ProjectChoose->clear();
    {
        const QSignalBlocker blocker(ui->ProjectChoose);
        if (ToTalItem == 0)
            ui->ProjectChoose->addItem(profileLabelPrefix + QLatin1Char('1'));
        for (int i = 0; i < ToTalItem; ++i)
            ui->ProjectChoose->addItem(profileLabelPrefix + QString::number(i + 1));
    }
    ui->ProjectChoose->setEnabled(ItemEnable);
    if (ToTalItem > 0)
        ui->ProjectChoose->setCurrentIndex(SelectIndex);
    emit PostMsg::Instance()->SigAddConfig(ui->ProjectChoose->currentText());
}

void Buttoninterface::SlotAllLanguage(int index)
{
    ui->label_3->setText(languageText(LanguageTables::key, QStringLiteral("DebounceTime"), index));
    // The option reads like "Profile 1"; the items put their own numbers after the word.
    profileLabelPrefix = languageText(LanguageTables::ProfileOptions, QStringLiteral("0"), index);
    profileLabelPrefix.remove(QLatin1Char('1'));
    for (int i = 0; i < DebounceItems; ++i)
        ui->DebunceButton->SetItemText(i, QStringLiteral("ms"));
    emit PostMsg::Instance()->SigAddConfig(ui->ProjectChoose->currentText());
}

void Buttoninterface::SlotFormResetButton()
{
}

void Buttoninterface::on_stackedWidget_currentChanged(int /*arg1*/)
{
    // The panel and the key list overlap: the closed panel lies under the list.
    if (ui->stackedWidget->currentWidget() == ui->page) {
        ui->scrollArea_11->raise();
        return;
    }
    ui->stackedWidget->raise();
}

void Buttoninterface::on_stackedWidget_2_currentChanged(int /*arg1*/)
{
}
