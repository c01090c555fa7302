// A random user: the real application, driven for a few seconds by random clicks, double
// clicks, drags, wheel turns, keys and typed texts on whatever a user could reach, mixed
// with random device events (plugging, unplugging, a mouse going off line, battery
// reports, failed and corrupted answers, slow answers, stray events). No run may crash,
// freeze or trip a sanitizer (under ./sanitize.sh the runs are built with them). When
// the user stops with a mouse open, the window must show what the mouse holds: once the
// application is quiet its image equals the mouse's flash, and a fresh read of the mouse
// changes no control. A failing run prints its seed and the actions that led to it.
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/ProcessEnd.h"
#include "hidusb/SimulationControl.h"
#include "widgets/app/Startup.h"

#include "ChildRun.h"
#include "ImageFixtures.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace
{
const char ChildVariable[] = "VARNDEL_RANDOM_USER";
const int RunMs = 5000;
// A step that has not come back for this long is a freeze: the run stops with a report.
const int FrozenMs = 20000;
// The check's waits for a condition: long, as a busy machine can hold a thread for seconds.
const int CheckWaitMs = 20000;
const int ChildLimitMs = RunMs + FrozenMs + 30000;

QString logPath()
{
    return QDir::homePath() + QStringLiteral("/random-user.log");
}

namespace Child
{
    QRandomGenerator random;
    std::atomic<long> steps { 0 };
    long actions = 0;
    std::chrono::steady_clock::time_point started;
    // Kept in a file, flushed at each line: a crash leaves it for the test to show.
    std::FILE *logFile = nullptr;

    void log(const QString &action)
    {
        if (!logFile)
            return;
        std::fprintf(logFile, "%ld %s\n", actions, action.toUtf8().constData());
        std::fflush(logFile);
    }

    // The widget's path through its parents, up to its window, for the log.
    QString pathOf(const QWidget *widget)
    {
        QString path;
        for (const QWidget *w = widget; w; w = w->parentWidget()) {
            const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                             : w->objectName();
            path = path.isEmpty() ? name : name + QLatin1Char('/') + path;
            if (w->isWindow())
                break;
        }
        return path;
    }

    bool isControl(QWidget *w)
    {
        return qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSlider *>(w)
            || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w)
            || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w) || qobject_cast<QTabBar *>(w);
    }

    // What a user could reach now: inside an open pop-up or modal window only.
    QList<QWidget *> reachable(bool controlsOnly)
    {
        QWidget *scope = QApplication::activePopupWidget();
        if (!scope)
            scope = QApplication::activeModalWidget();
        QList<QWidget *> found;
        for (QWidget *w : QApplication::allWidgets()) {
            if (!w->isVisible() || !w->isEnabled() || !w->window()->isVisible() || w->width() <= 0 || w->height() <= 0)
                continue;
            if (scope && w != scope && !scope->isAncestorOf(w))
                continue;
            if (!controlsOnly || isControl(w))
                found.append(w);
        }
        return found;
    }

    void mouse(const QPointer<QWidget> &w, QEvent::Type type, Qt::MouseButton button, QPoint at)
    {
        // A nested dialog's loop may have deleted the widget since the press.
        if (!w)
            return;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }

    void click(const QPointer<QWidget> &w, Qt::MouseButton button, QPoint at)
    {
        mouse(w, QEvent::MouseButtonPress, button, at);
        mouse(w, QEvent::MouseButtonRelease, button, at);
    }

    void key(const QPointer<QWidget> &w, int code, Qt::KeyboardModifiers modifiers, const QString &text)
    {
        if (!w)
            return;
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(w, &press);
        if (!w)
            return;
        QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
        QApplication::sendEvent(w, &release);
    }

    QString randomText()
    {
        // No path separators: a typed name stays inside the folder a dialog shows.
        static const QStringList pieces = { "a", "Z", "0", "9", " ", "-", "_", ".", "\"", "'", ";", "=", "[", "]", "%",
            "@", "\n", "\t", QStringLiteral("中"), QStringLiteral("é"), QStringLiteral("\U0001F600"), "*", "?", "<",
            ">", "|", "#", "&" };
        QString text;
        const int length = random.bounded(random.bounded(10) == 0 ? 300 : 12);
        for (int i = 0; i < length; ++i)
            text += pieces[random.bounded(pieces.size())];
        return text;
    }

    void type(const QPointer<QWidget> &w, const QString &text)
    {
        for (int i = 0; i < text.size() && w; ++i) {
            QString character(text[i]);
            if (text[i].isHighSurrogate() && i + 1 < text.size())
                character += text[++i];
            const ushort u = character[0].toUpper().unicode();
            int code = u >= 0x20 && u < 0x7f ? int(u) : 0;
            if (character == QLatin1String("\n"))
                code = Qt::Key_Return;
            else if (character == QLatin1String("\t"))
                code = Qt::Key_Tab;
            key(w, code, Qt::NoModifier, character);
        }
    }

    // File dialogs get a file of a folder of their own, never a path typed at random: a
    // saved file stays there, and a file to open is one saved earlier or one of random
    // bytes.
    void answerFileDialog(QFileDialog *dialog)
    {
        const QString folder = QDir::homePath() + QStringLiteral("/random-user-files");
        QDir().mkpath(folder);
        if (random.bounded(4) == 0) {
            log(QStringLiteral("file dialog cancelled"));
            dialog->reject();
            return;
        }
        QString file;
        if (dialog->acceptMode() == QFileDialog::AcceptOpen) {
            const QStringList existing = QDir(folder).entryList(QDir::Files);
            if (existing.isEmpty() || random.bounded(3) == 0) {
                file = folder + QStringLiteral("/bytes-%1").arg(actions);
                QSaveFile out(file);
                QByteArray bytes;
                const int length = random.bounded(2) ? random.bounded(64) : random.bounded(70000);
                for (int i = 0; i < length; ++i)
                    bytes.append(char(random.bounded(256)));
                if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
                    return;
            } else {
                file = folder + QLatin1Char('/') + existing[random.bounded(existing.size())];
            }
        } else {
            file = folder + QStringLiteral("/saved-%1").arg(random.bounded(4));
        }
        log(QStringLiteral("file dialog: ") + file);
        dialog->setDirectory(folder);
        dialog->selectFile(file);
        // The dialog's own accept, as its Open or Save button runs it (a protected override).
        QMetaObject::invokeMethod(dialog, "accept");
    }

    // A stray event may report a change the mouse never made: the image then differs
    // from its flash until the next read.
    bool strayEvents = false;

    void deviceEvent()
    {
        using namespace SimulationControl;
        const QList<QByteArray> paths = devicePaths();
        if (paths.isEmpty())
            return;
        const QByteArray path = paths[random.bounded(paths.size())];
        switch (random.bounded(12)) {
        case 0:
        case 1:
            log(QStringLiteral("plug ") + path);
            plug(path);
            break;
        case 2:
            log(QStringLiteral("unplug ") + path);
            unplug(path);
            break;
        case 3:
            log(QStringLiteral("on or off line ") + path);
            setOnline(path, random.bounded(2));
            break;
        case 4:
            log(QStringLiteral("battery ") + path);
            setBatteryLevel(path, random.bounded(-5, 120), random.bounded(2));
            break;
        case 5:
            log(QStringLiteral("next send fails"));
            failNextSend();
            break;
        case 6:
            log(QStringLiteral("next read fails"));
            failNextRead();
            break;
        case 7: {
            const int ms = random.bounded(4) == 0 ? random.bounded(300) : 0;
            log(QStringLiteral("answers %1 ms late").arg(ms));
            setAnswerDelay(ms);
            break;
        }
        case 8:
            log(QStringLiteral("raw answers corrupted"));
            corruptNextRawReplies(random.bounded(1, 4));
            break;
        case 9:
            log(QStringLiteral("next receiver write refused"));
            failNextReceiverWrite();
            break;
        case 10:
            log(QStringLiteral("blank identity answers ") + path);
            setIdentityBlankAnswers(path, random.bounded(1, 4));
            break;
        default: {
            const QByteArray header = eventHeader(random.bounded(12), random.bounded(8), random.bounded(3));
            QByteArray payload;
            const int length = random.bounded(70);
            for (int i = 0; i < length; ++i)
                payload.append(char(random.bounded(256)));
            strayEvents = true;
            log(QStringLiteral("stray event %1, %2 bytes").arg(QString::fromLatin1(header.toHex())).arg(length));
            injectEvent(header, payload);
            break;
        }
        }
    }

    const Qt::Key keys[] = { Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space,
        Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home,
        Qt::Key_End, Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_A, Qt::Key_F1, Qt::Key_F4, Qt::Key_F12, Qt::Key_1,
        Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Insert };

    // One thing a user does with the mouse or the keyboard; false when nothing can be
    // reached (a notice without controls stands).
    bool userAction()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                answerFileDialog(dialog);
                return true;
            }
        QList<QWidget *> widgets = reachable(true);
        if (widgets.isEmpty()) {
            if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
                return false;
            // Everything hidden in the tray: the window comes back as the tray's click
            // brings it.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("DialogMain")) {
                    log(QStringLiteral("window back from the tray"));
                    w->showNormal();
                    return true;
                }
            return false;
        }
        // Now and then anything at all, a label or a frame, not only a control.
        if (random.bounded(5) == 0)
            widgets = reachable(false);
        const QPointer<QWidget> w = widgets[random.bounded(widgets.size())];
        // Leaving ends the run: rarely.
        if ((w->objectName() == QLatin1String("CloseButton") || w->objectName() == QLatin1String("StopClose"))
            && random.bounded(200) != 0)
            return true;
        const QPoint at(random.bounded(w->width()), random.bounded(w->height()));
        const QString path = pathOf(w);
        switch (random.bounded(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
            log(QStringLiteral("click ") + path);
            click(w, Qt::LeftButton, at);
            break;
        case 4:
            log(QStringLiteral("double click ") + path);
            click(w, Qt::LeftButton, at);
            mouse(w, QEvent::MouseButtonDblClick, Qt::LeftButton, at);
            mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, at);
            break;
        case 5:
            log(QStringLiteral("right click ") + path);
            click(w, Qt::RightButton, at);
            break;
        case 6: {
            const Qt::Key pressed = keys[random.bounded(int(std::size(keys)))];
            Qt::KeyboardModifiers modifiers = random.bounded(4) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
            if (random.bounded(8) == 0)
                modifiers |= Qt::ControlModifier;
            log(QStringLiteral("key %1 on %2").arg(int(pressed), 0, 16).arg(path));
            key(w, pressed, modifiers, QString());
            break;
        }
        case 7: {
            const QString text = randomText();
            log(QStringLiteral("%1 characters typed on %2").arg(text.size()).arg(path));
            type(w, text);
            break;
        }
        case 8: {
            log(QStringLiteral("wheel on ") + path);
            QWheelEvent wheel(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(),
                QPoint(0, random.bounded(2) ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &wheel);
            break;
        }
        default: {
            const QPoint to(random.bounded(w->width()), random.bounded(w->height()));
            log(QStringLiteral("drag on ") + path);
            mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, at);
            if (w) {
                QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(w, &move);
            }
            mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, to);
            break;
        }
        }
        return true;
    }

    // Nothing is compared while no configuration window is open on a mouse that answers.
    bool comparable()
    {
        if (mainPageActive != 1)
            return false;
        const QByteArray path = OpenedDevice::snapshot().path.toUtf8();
        FlashDataMap stored;
        return !path.isEmpty() && UsbFinderC_GetDeviceOnLine(path.constData())
            && SimulationControl::storedImage(path, &stored);
    }

    // What the opened mouse's flash holds against the image the pages show from; empty
    // when they agree.
    QString imageDifference()
    {
        FlashDataMap stored;
        if (!SimulationControl::storedImage(OpenedDevice::snapshot().path.toUtf8(), &stored))
            return QStringLiteral("the mouse is gone");
        return firstDifference(SettingsImage::snapshot(), stored);
    }

    QWidget *configurationWindow()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QWidget *w : top->findChildren<QWidget *>())
                if (QByteArray(w->metaObject()->className()) == "Dialog")
                    return w;
        return nullptr;
    }

    // What a control shows; null for a widget that is none.
    QString valueOf(QWidget *w)
    {
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            return QStringLiteral("%1 %2").arg(b->isChecked()).arg(b->text());
        if (auto *slider = qobject_cast<QAbstractSlider *>(w))
            return QString::number(slider->value());
        if (auto *c = qobject_cast<QComboBox *>(w))
            return QStringLiteral("%1 %2").arg(c->currentIndex()).arg(c->currentText());
        if (auto *l = qobject_cast<QLabel *>(w))
            return l->text().isNull() ? QStringLiteral("") : l->text();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            return e->text().isNull() ? QStringLiteral("") : e->text();
        if (auto *box = qobject_cast<QAbstractSpinBox *>(w))
            return box->text().isNull() ? QStringLiteral("") : box->text();
        return QString();
    }

    // What every control of the configuration window shows, by its path.
    QMap<QString, QString> shown()
    {
        QMap<QString, QString> values;
        QWidget *config = configurationWindow();
        if (!config)
            return values;
        for (QWidget *w : config->findChildren<QWidget *>()) {
            // A drop-down's list is what a user chooses from, not what is set.
            const QString value = valueOf(w);
            if (value.isNull() || w->window() != config->window())
                continue;
            QString path = pathOf(w);
            while (values.contains(path))
                path += QLatin1Char('+');
            values.insert(path, value);
        }
        return values;
    }

    void endCheck(int code, const QString &message)
    {
        if (code) {
            QWidget *modal = QApplication::activeModalWidget();
            const QString state = QStringLiteral("opened %1, bound %2, online %3, answers awaited %4, upgrade idle %5, "
                                                 "library idle %6, modal %7, page %8")
                                      .arg(OpenedDevice::snapshot().path, SettingsImage::boundDevice().path)
                                      .arg(UsbFinderC_GetDeviceOnLine(OpenedDevice::snapshot().path.toUtf8().constData()))
                                      .arg(SettingsImage::awaitsAnswers())
                                      .arg(upgradeIdle)
                                      .arg(SimulationControl::libraryIdle())
                                      .arg(modal ? QString::fromLatin1(modal->metaObject()->className()) : QString())
                                      .arg(mainPageActive.load());
            log(state);
            std::fprintf(stderr, "%s\n", state.toUtf8().constData());
        }
        log(message);
        std::fprintf(code ? stderr : stdout, "actions %ld, %s\n", actions, message.toUtf8().constData());
        EndProcess(code);
    }

    // Calls then once holds() is true, or with false after limitMs. Time while an upgrade
    // or repair runs does not count: a run takes its own time and ends by itself. It polls
    // on timers, so it goes on inside the loop of a notice that waits for the user.
    void when(std::function<bool()> holds, int limitMs, std::function<void(bool)> then)
    {
        using Clock = std::chrono::steady_clock;
        auto left = std::make_shared<Clock::duration>(std::chrono::milliseconds(limitMs));
        auto last = std::make_shared<Clock::time_point>(Clock::now());
        // Only the pending timer holds the poll: it goes with the last tick, where a poll
        // holding itself would be a cycle no one frees (a leak the end's check reports).
        auto poll = std::make_shared<std::function<void()>>();
        const std::weak_ptr<std::function<void()>> self = poll;
        *poll = [=] {
            steps.fetch_add(1);
            const Clock::time_point now = Clock::now();
            if (upgradeIdle)
                *left -= now - *last;
            *last = now;
            if (holds())
                then(true);
            else if (*left < Clock::duration::zero())
                then(false);
            else
                QTimer::singleShot(20, qApp, [next = self.lock()] { (*next)(); });
        };
        QTimer::singleShot(0, qApp, [poll] { (*poll)(); });
    }

    // Once the library has been idle for a moment, no answer of the mouse is awaited
    // (a lost one is asked again 3 s later), no upgrade runs and no notice stands.
    void whenQuiet(std::function<void()> then)
    {
        // Quiet for a moment from now: a device opened just before the stop is bound and
        // read by the worker's pass only after a short wait.
        auto idleSince
            = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
        when(
            [idleSince] {
                const auto now = std::chrono::steady_clock::now();
                // A user who has stopped still closes a notice or dialog that waits for
                // an answer; one without controls (a wait, an upgrade) ends by itself.
                if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                    dialog && upgradeIdle && !reachable(true).isEmpty()) {
                    log(QStringLiteral("closed ") + pathOf(dialog));
                    dialog->reject();
                }
                // A wait without controls (an import, a reset) still changes the pages when it ends.
                if (!SimulationControl::libraryIdle() || SettingsImage::awaitsAnswers() || !upgradeIdle
                    || QApplication::activeModalWidget())
                    *idleSince = now;
                return now - *idleSince > std::chrono::milliseconds(300);
            },
            CheckWaitMs, [then](bool quiet) {
                if (!quiet)
                    return endCheck(6, QStringLiteral("the application never became quiet"));
                then();
            });
    }

    // The opened mouse's settings read afresh, as at its opening; then once the library
    // has been idle for a moment.
    void readAfresh(std::function<void(bool)> then)
    {
        static bool imageShown = false;
        static const QMetaObject::Connection shownToPages
            = QObject::connect(PostMsg::Instance(), &PostMsg::SigForm, qApp, [] { imageShown = true; });
        imageShown = false;
        SettingsImage::requestFullRead();
        // A read lost to a failure made before the stop is asked again after 3 s.
        when([] { return imageShown; }, CheckWaitMs,
            [then](bool read) { whenQuiet([then, read] { then(read); }); });
    }

    void compareWithAFreshRead()
    {
        if (!comparable())
            return endCheck(0, QStringLiteral("nothing open to compare"));
        if (!imageDifference().isEmpty())
            return endCheck(4, QStringLiteral("the image differs from the mouse: ") + imageDifference());
        const QMap<QString, QString> before = shown();
        readAfresh([before](bool read) {
            // A leaving the user asked for before the stop may end only now.
            if (!comparable())
                return endCheck(0, QStringLiteral("nothing open to compare"));
            if (!read)
                return endCheck(6, QStringLiteral("no image came after a read"));
            if (!imageDifference().isEmpty())
                return endCheck(4, QStringLiteral("the image read differs from the mouse: ") + imageDifference());
            const QMap<QString, QString> after = shown();
            QStringList differences;
            for (auto it = before.begin(); it != before.end(); ++it)
                if (after.value(it.key()) != it.value())
                    differences << it.key() + QStringLiteral(": ") + it.value() + QStringLiteral(" -> ")
                            + after.value(it.key());
            if (before.size() != after.size())
                differences << QStringLiteral("%1 controls, then %2").arg(before.size()).arg(after.size());
            if (!differences.isEmpty())
                return endCheck(5, QStringLiteral("shown before a read, and after it:\n") + differences.join('\n'));
            endCheck(0, QStringLiteral("%1 controls as the mouse holds").arg(before.size()));
        });
    }

    // The window must show what the mouse holds. Once the user has stopped and the
    // application is quiet, the image must equal the mouse's flash, and a fresh read of
    // the mouse must leave every control as it was. A stray event may have reported a
    // change the mouse never made, so after one the mouse is read first.
    void checkShown()
    {
        if (!comparable())
            return endCheck(0, QStringLiteral("nothing open to compare"));
        whenQuiet([] { compareWithAFreshRead(); });
    }

    bool checking = false;

    void stopAndCheck()
    {
        log(QStringLiteral("stopped; what is shown is checked"));
        checking = true;
        SimulationControl::setAnswerDelay(0);
        if (strayEvents && comparable())
            readAfresh([](bool) { checkShown(); });
        else
            checkShown();
    }

    void step()
    {
        if (checking)
            return;
        steps.fetch_add(1);
        if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(RunMs))
            return stopAndCheck();
        // The next step is set first: a modal dialog's own loop then keeps the user going.
        QTimer::singleShot(random.bounded(4), qApp, step);
        // While a notice without controls stands (an upgrade, a wait), devices still come
        // and go, less often.
        const bool waiting = reachable(true).isEmpty();
        if (random.bounded(waiting ? 200 : 25) == 0)
            deviceEvent();
        else if (userAction())
            ++actions;
    }

    void start()
    {
        const quint32 seed = quint32(qEnvironmentVariableIntValue(ChildVariable));
        random.seed(seed);
        logFile = std::fopen(QFile::encodeName(logPath()).constData(), "w");
        SimulationControl::setTimings(5, 1);
        started = std::chrono::steady_clock::now();
        std::thread([] {
            long seen = -1;
            auto lastStep = std::chrono::steady_clock::now();
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const auto now = std::chrono::steady_clock::now();
                if (steps.load() != seen) {
                    seen = steps.load();
                    lastStep = now;
                } else if (now - lastStep > std::chrono::milliseconds(FrozenMs)) {
                    std::fprintf(stderr, "the application froze\n");
                    std::_Exit(3);
                }
            }
        }).detach();
        QTimer::singleShot(0, qApp, step);
    }
} // namespace Child

void installChild()
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        Child::start();
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installChild)

class TestRandomUser : public QObject
{
    Q_OBJECT

    static QString lastLines(const QString &path, int count)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        return lines.mid(qMax(0, lines.size() - count)).join(QLatin1Char('\n'));
    }

    // What the crash handler wrote, if the run crashed.
    static QString crashReports()
    {
        QString text;
        const QDir folder(AppDataDir() + QStringLiteral("/Exception"));
        for (const QString &name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QStringLiteral("\ncrash report %1:\n").arg(name) + QString::fromUtf8(file.readAll());
        }
        return text;
    }

private slots:
    void randomUseEndsWell_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<QString>("scenario");
        const QString scenarios = QStringLiteral(VARNDEL_SCENARIO_DIR);
        QTest::newRow("default devices") << 1 << QString();
        QTest::newRow("several receivers") << 2 << scenarios + QStringLiteral("/several-receivers.json");
        QTest::newRow("mouse on the cable") << 3 << scenarios + QStringLiteral("/cable.json");
        QTest::newRow("firmware to upgrade") << 4 << scenarios + QStringLiteral("/upgrade.json");
        QTest::newRow("receiver to repair") << 5 << scenarios + QStringLiteral("/repair.json");
    }
    void randomUseEndsWell()
    {
        QFETCH(int, seed);
        QFETCH(QString, scenario);
        QVERIFY(QDir(AppDataDir()).removeRecursively());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(ChildVariable), QString::number(seed));
        if (scenario.isEmpty())
            env.remove(QStringLiteral("VARNDEL_SIM_SCENARIO"));
        else
            env.insert(QStringLiteral("VARNDEL_SIM_SCENARIO"), scenario);
        const ChildRun child = runThisProgram(env, ChildLimitMs);
        const QString report = QStringLiteral("seed %1: %2\nthe last actions:\n%3%4")
                                   .arg(seed)
                                   .arg(QString::fromLocal8Bit(child.errors))
                                   .arg(lastLines(logPath(), 30))
                                   .arg(crashReports());
        const bool endedWell = child.ended && child.exitCode == 0;
        if (!endedWell)
            qWarning().noquote() << report;
        QVERIFY2(child.ended, "the run did not end");
        QVERIFY2(endedWell, "the run did not end well");
        qInfo("seed %d: %s", seed, child.out.trimmed().constData());
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runApplication(argc, argv);
    QCoreApplication app(argc, argv);
    TestRandomUser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_randomuser.moc"
