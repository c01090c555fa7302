#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

// Answers every modal dialog that opens while it lives: the answer set for the
// dialog's class runs (by default the dialog is rejected). Records each dialog's class
// and geometry, so a test also sees dialogs it did not expect instead of hanging on them.
class ModalButler : public QObject
{
    Q_OBJECT
public:
    ModalButler();

    void setAnswer(const QString &className, std::function<void(QWidget *)> answer);
    // The wait notice of an opening (UpDataParam) runs its job once every page has
    // filled itself from the read, or after a second without that, when it raises its
    // time-out notice. The notice's own timer may start the job earlier; it runs once.
    void answerWaitNoticeOncePagesFilled();
    // As answerWaitNoticeOncePagesFilled for an opening whose read is to come in the wait:
    // past the second, it waits on while anything is still on its way to the pages (the
    // worker's pass, a library task, a report), up to 20 s. A loaded machine can take
    // longer than a second over a read that is coming.
    void answerWaitNoticeOnceTheReadIsIn();
    // The pairing dialog: Start pairing pressed once the dialog allows it, the dialog
    // closed once the pairing ends in endState (2 paired, 3 failed), or after 5 s.
    void answerPairingUntil(int endState);
    void clear();

    QStringList seen;
    QList<QRect> geometries;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();
    // The wait notice's answer; whileOnItsWay: past the second, on while anything is on
    // its way to the pages, up to 20 s.
    void answerWaitNotice(bool whileOnItsWay);
    void forgetAnswered();

    QTimer m_timer;
    QHash<QString, std::function<void(QWidget *)>> m_answers;
    QWidget *m_answering = nullptr;
    // Answered and not hidden since.
    QList<QPointer<QWidget>> m_answered;
};

// Closes a dialog still open when the limit runs out, so a test that runs exec() on a
// dialog it expects to end by itself fails with a message instead of hanging.
class ModalDeadline : public QObject
{
public:
    explicit ModalDeadline(QWidget *dialog, int limitMs = 10000);
    bool expired() const { return m_expired; }

private:
    QTimer m_timer;
    QPointer<QWidget> m_dialog;
    bool m_expired = false;
};
