#pragma once

// The looks a firmware dialog showed at its paints, to tell whether a run's ending was
// painted once, set whole, or first half set (its message, tone, bar or button not yet
// final) and then again.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>

class PaintedLooks : public QObject
{
public:
    // Records from now on the looks of dialog, one entry each time a paint finds it changed.
    explicit PaintedLooks(QWidget *dialog)
        : m_dialog(dialog)
    {
        qApp->installEventFilter(this);
    }

    // Empty when the looks painted from the first that offers okText alone on are one,
    // or when none did; otherwise the looks painted since.
    QString endingPaintedTwiceFault(const QString &okText) const
    {
        int first = 0;
        while (first < m_looks.size() && !m_looks.at(first).startsWith("[" + okText + "] <"))
            ++first;
        const QStringList ending = m_looks.mid(first);
        if (ending.size() <= 1)
            return QString();
        return "the ending was painted in " + QString::number(ending.size())
            + " looks: " + ending.join(" || ");
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType() || !m_dialog
            || static_cast<QWidget *>(watched)->window() != m_dialog)
            return false;
        const auto *start = m_dialog->findChild<QAbstractButton *>("NewHong_2");
        const auto *cancel = m_dialog->findChild<QAbstractButton *>("NewHong");
        const auto *message = m_dialog->findChild<QLabel *>("ToolText_2");
        const auto *bar = m_dialog->findChild<QProgressBar *>("progressBar_2");
        // "[OK] <message>" with OK alone, the cancel button hidden.
        const QString look = QStringLiteral("%1%2 <%3> {%4} (progress %5%6 {%7})")
                                 .arg(start->isVisible() ? "[" + start->text() + "]" : "(hidden)",
                                     cancel->isVisible() ? " [" + cancel->text() + "]" : "", message->text(),
                                     message->styleSheet())
                                 .arg(bar->value())
                                 .arg(bar->isVisible() ? "" : " hidden", bar->styleSheet());
        if (m_looks.isEmpty() || m_looks.last() != look)
            m_looks << look;
        return false;
    }

private:
    QPointer<QWidget> m_dialog;
    QStringList m_looks;
};
