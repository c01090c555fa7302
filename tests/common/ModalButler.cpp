#include "ModalButler.h"

#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>

ModalButler::ModalButler()
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalButler::poll);
    m_timer.start();
}

void ModalButler::setAnswer(const QString &className, std::function<void(QWidget *)> answer)
{
    m_answers.insert(className, std::move(answer));
}

void ModalButler::answerWaitNoticeOncePagesFilled()
{
    answerWaitNotice(false);
}

void ModalButler::answerWaitNoticeOnceTheReadIsIn()
{
    answerWaitNotice(true);
}

void ModalButler::answerWaitNotice(bool whileOnItsWay)
{
    setAnswer("UpDataParam", [this, whileOnItsWay](QWidget *notice) {
        const QPointer<QTimer> job = notice->findChild<QTimer *>();
        auto *poll = new QTimer(this);
        QElapsedTimer patience;
        patience.start();
        connect(poll, &QTimer::timeout, poll, [job, poll, patience, whileOnItsWay] {
            // The job runs once. Its own timer may have started it already (a fifth of the
            // timers outruns the second below), or the window let the device go and stopped
            // it: started again, it would run nested in the first run's event loop and
            // close the notice under it. The job's wait runs the event loop, so this poll
            // is stopped here, not only left to a deleteLater that waits for that loop.
            const auto done = [poll] {
                poll->stop();
                poll->deleteLater();
            };
            if (!job || !job->isActive()) {
                done();
                return;
            }
            const bool filled = lightPageRefreshed && sensorPageRefreshed && keyPageRefreshed;
            const bool onItsWay = whileOnItsWay
                && ((workerThread && !workerThread->isFinished()) || !SimulationControl::eventsDelivered());
            if (!filled && (patience.elapsed() < 1000 || (onItsWay && patience.elapsed() < 20000)))
                return;
            done();
            job->start(0);
        });
        poll->start(5);
    });
}

void ModalButler::answerPairingUntil(int endState)
{
    setAnswer("Match", [endState](QWidget *dialog) {
        auto *timer = new QTimer(dialog);
        QObject::connect(timer, &QTimer::timeout, dialog, [dialog, endState, ticks = 0]() mutable {
            auto *button = dialog->findChild<QAbstractButton *>("MatchButton");
            if (pairState == 0 && button->isEnabled())
                button->click();
            else if (pairState == endState || ++ticks > 250)
                dialog->findChild<QAbstractButton *>("CloseButton")->click();
        });
        timer->start(20);
    });
}

void ModalButler::clear()
{
    seen.clear();
    geometries.clear();
    m_answers.clear();
}

void ModalButler::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal) {
        forgetAnswered();
        return;
    }
    // A dialog is answered once, also when its answer leaves it open, and also when a
    // dialog opened over it has gone and it is the active one again.
    if (modal == m_answering || m_answered.contains(modal))
        return;
    m_answering = modal;
    m_answered << modal;
    // A dialog reused (the window's one wait notice) may hide and show again between two
    // checks: it is answered again once it has been hidden.
    modal->installEventFilter(this);
    const QString className = QString::fromLatin1(modal->metaObject()->className());
    seen << className;
    geometries << modal->geometry();
    const QPointer<QWidget> open = modal;
    if (m_answers.contains(className))
        m_answers.value(className)(modal);
    // A failed check returns from the answer early: the dialog it left open would hang
    // the test instead of failing it.
    if (open && (!m_answers.contains(className) || QTest::currentTestFailed())) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    m_answering = nullptr;
}

bool ModalButler::eventFilter(QObject *watched, QEvent *event)
{
    auto *dialog = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::Hide && dialog && m_answered.contains(dialog)) {
        dialog->removeEventFilter(this);
        m_answered.removeAll(dialog);
    }
    return QObject::eventFilter(watched, event);
}

void ModalButler::forgetAnswered()
{
    for (const QPointer<QWidget> &dialog : qAsConst(m_answered)) {
        if (dialog)
            dialog->removeEventFilter(this);
    }
    m_answered.clear();
}

ModalDeadline::ModalDeadline(QWidget *dialog, int limitMs)
    : m_dialog(dialog)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this]() {
        m_expired = true;
        if (m_dialog)
            m_dialog->close();
    });
    m_timer.start(limitMs);
}
