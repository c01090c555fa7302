/*
 * Answers a dialog from a polling timer: exec() blocks the test, but its event loop still runs
 * timers. The call therefore comes before the one that opens the dialog, and returns at once.
 */
#include "ModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <memory>

namespace
{
QWidget *findTarget(const char *className)
{
    if (!className)
        return QApplication::activeModalWidget();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->inherits(className))
            return w;
    }
    return nullptr;
}
} // namespace

void answerNextModal(std::function<void(QWidget *)> answer, const char *className, int timeoutMs)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto timer = new QTimer;
    timer->setInterval(10);
    // The lambda outlives this call, so it shares the clock; className is kept as a bare pointer
    // and must stay valid until then.
    QObject::connect(timer, &QTimer::timeout, [timer, clock, answer, className, timeoutMs]() {
        if (QWidget *w = findTarget(className)) {
            // Stopped before the callback, which may run an event loop of its own: another tick
            // there would answer twice.
            timer->stop();
            timer->deleteLater();
            answer(w);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            qWarning("answerNextModal: no modal dialog appeared");
        }
    });
    timer->start();
}

void clickInNextModal(const QString &buttonName, const char *className)
{
    answerNextModal(
        [buttonName](QWidget *w) {
            if (auto *b = w->findChild<QAbstractButton *>(buttonName))
                QTest::mouseClick(b, Qt::LeftButton);
            else
                qWarning("clickInNextModal: no button %s", qPrintable(buttonName));
        },
        className);
}
