#include "Probe.h"

#include "app/PostMsg.h"
#include "app/Startup.h"
#include "devicelink/SettingsWriters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace
{
const int SettleMs = 500;

// The close button of the page on show. Found before the leaving is timed: a search
// through the window tree is no part of the click.
QAbstractButton *closeButtonOf(QWidget *window)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>(QStringLiteral("CloseButton")))
        if (button->isVisible())
            return button;
    return nullptr;
}

// Leaves as a user does: the close button, or the window's own close without one.
void clickClose(QWidget *window, QAbstractButton *button)
{
    if (button)
        button->click();
    else
        window->close();
}

// Calls the callback once a visible button of that name exists (polling, the tiles
// come from a hot-plug run), or gives up after ten seconds.
void whenButtonShown(QWidget *window, const QString &name, std::function<void(QAbstractButton *)> callback)
{
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    auto *poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [=] {
        QAbstractButton *button = window->findChild<QAbstractButton *>(name);
        // The configuration window is built right after the first paint: a click is
        // timed once it is there, as a user's click comes after it.
        const bool built = window->findChild<QWidget *>(QStringLiteral("Dialog")) != nullptr;
        if ((!button || !button->isVisible() || !built) && waited->elapsed() < 10000)
            return;
        poll->deleteLater();
        callback(button && button->isVisible() ? button : nullptr);
    });
    poll->start(5);
}

// One debounce write after another on the GUI thread, each timed alone.
void timeSettingChanges()
{
    QVector<qint64> times;
    for (int i = 0; i < 200; ++i) {
        const qint64 start = Probe::nowNs();
        SetFlashDebounce(i % 2 ? 4 : 8);
        times.append(Probe::nowNs() - start);
    }
    std::sort(times.begin(), times.end());
    Probe::report("setting_median_ns", times[times.size() / 2]);
    Probe::report("setting_worst_ns", times.last());
}

// Tile click to the moment the last page has filled itself from the image.
void openDevice(QWidget *window)
{
    whenButtonShown(window, QStringLiteral("btn0"), [window](QAbstractButton *tile) {
        if (!tile) {
            Probe::report("open_failed", 1);
            QCoreApplication::exit(1);
            return;
        }
        const qint64 clicked = Probe::nowNs();
        auto *context = new QObject(window);
        // Connected after every page: the blocking queued deliveries run in order, so
        // this runs once all pages have their copy.
        QObject::connect(PostMsg::Instance(), &PostMsg::SigForm, context, [=] {
            Probe::report("open_ns", Probe::nowNs() - clicked);
            delete context;
            // The wait notice closes itself; change settings once it has.
            auto *idle = new QTimer(window);
            QObject::connect(idle, &QTimer::timeout, window, [=] {
                if (QApplication::activeModalWidget())
                    return;
                idle->deleteLater();
                timeSettingChanges();
                QAbstractButton *close = closeButtonOf(window);
                Probe::report("leave", Probe::nowNs());
                clickClose(window, close);
            });
            idle->start(5);
        });
        tile->click();
    });
}

void installProbe()
{
    Probe::onFirstPaint([](QWidget *window) {
        if (Probe::mode() == "open") {
            Probe::report("paint", Probe::nowNs());
            openDevice(window);
            return;
        }
        // The configuration window is built right after the first paint; leaving starts
        // half a second after that paint, once the window is there and has settled, so
        // that the whole application is torn down, as at a real exit.
        auto painted = std::make_shared<QElapsedTimer>();
        painted->start();
        auto close = std::make_shared<QAbstractButton *>(nullptr);
        Probe::afterPaint(
            window, [window, close] { clickClose(window, *close); },
            [window, painted, close] {
                if (painted->elapsed() < SettleMs
                    || window->findChild<QWidget *>(QStringLiteral("Dialog")) == nullptr)
                    return false;
                *close = closeButtonOf(window);
                return true;
            });
    });
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

int main(int argc, char *argv[])
{
    return runApplication(argc, argv);
}
