#include "widgets/platform/DialogSeam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <utility>

namespace
{
std::optional<QString> nextFileAnswer;
std::function<void()> nextFileMeanwhile;
std::optional<QColor> nextColorAnswer;

// A label's text as the user reads it: without the zero width spaces that let a folder
// wrap after its separators, which draw nothing.
QString asRead(const QString &text)
{
    return QString(text).remove(QChar(0x200B));
}

void reportDialog(QDialog *dialog)
{
    QString texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts += QLatin1Char(' ') + asRead(label->text());
    }
    std::fprintf(stderr, "modal: %s:%s\n", dialog->metaObject()->className(), texts.toUtf8().constData());
    std::fflush(stderr);
}

// Set on a dialog while runModal runs it, which reports it itself; on a dialog shown
// otherwise, what was reported of it last, and whether a report waits for the end of
// the paints under way.
const char RunModalProperty[] = "varndelRunModal";
const char ReportedProperty[] = "varndelReportedTexts";
const char ReportPendingProperty[] = "varndelReportPending";
// On a label, button or progress bar of such a dialog: what its last paint showed.
const char PaintedProperty[] = "varndelPainted";

// What a widget shows as its paint draws it; nothing for one that shows no text or value.
QVariant paintedValue(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return asRead(label->text());
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *bar = qobject_cast<const QProgressBar *>(widget))
        return bar->value();
    return QVariant();
}

// The dialog as its widgets were last painted: a text set after its label's paint is
// not on the screen yet, and is reported at that label's next paint.
QString shownTexts(const QDialog *dialog)
{
    const auto painted
        = [](const QWidget *w) { return w->isVisible() ? w->property(PaintedProperty) : QVariant(); };
    QString texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        const QString text = painted(label).toString();
        if (!text.isEmpty())
            texts += QLatin1Char(' ') + text;
    }
    for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        const QString text = painted(button).toString();
        if (!text.isEmpty())
            texts += QStringLiteral(" [%1]").arg(text);
    }
    for (const QProgressBar *bar : dialog->findChildren<QProgressBar *>()) {
        const QVariant value = painted(bar);
        if (value.isValid())
            texts += QStringLiteral(" (progress %1)").arg(value.toInt());
    }
    return texts.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void reportShown(QDialog *dialog)
{
    dialog->setProperty(ReportPendingProperty, QVariant());
    const QString texts = shownTexts(dialog);
    const QVariant reported = dialog->property(ReportedProperty);
    if (reported.isValid() && reported.toString() == texts)
        return;
    dialog->setProperty(ReportedProperty, texts);
    std::fprintf(stderr, "shown: %s:%s\n", dialog->metaObject()->className(), texts.toUtf8().constData());
    std::fflush(stderr);
}

// Reported after paints: every change of what a dialog shows reaches one, whatever made
// it. The widgets a pass of paints draws are recorded one by one, and the dialog is
// reported once that pass is over, as it then stands on the screen.
class ShownDialogReporter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Paint) {
            auto *dialog = qobject_cast<QDialog *>(widget->window());
            if (!dialog || !dialog->isModal() || !dialog->isVisible()
                || dialog->property(RunModalProperty).toBool())
                return false;
            widget->setProperty(PaintedProperty, paintedValue(widget));
            if (dialog->property(ReportPendingProperty).toBool())
                return false;
            dialog->setProperty(ReportPendingProperty, true);
            // Queued on the dialog: a dialog deleted meanwhile takes its call with it.
            QMetaObject::invokeMethod(
                dialog,
                [dialog] {
                    if (dialog->property(ReportPendingProperty).toBool() && dialog->isVisible())
                        reportShown(dialog);
                },
                Qt::QueuedConnection);
        } else if (event->type() == QEvent::Hide) {
            // A hidden widget shows nothing until it is painted again.
            widget->setProperty(PaintedProperty, QVariant());
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (!dialog || !dialog->property(ReportedProperty).isValid())
                return false;
            // What was painted before the dialog went is reported before it.
            if (dialog->property(ReportPendingProperty).toBool())
                reportShown(dialog);
            dialog->setProperty(ReportedProperty, QVariant());
            std::fprintf(stderr, "closed: %s\n", dialog->metaObject()->className());
            std::fflush(stderr);
        }
        return false;
    }
};
} // namespace

int runModal(QDialog *dialog)
{
    const QByteArray answer = qgetenv("VARNDEL_AUTO_ANSWER");
    if (answer.isEmpty())
        return dialog->exec();
    QTimer::singleShot(0, dialog, [dialog, answer]() {
        reportDialog(dialog);
        if (answer == "accept")
            dialog->accept();
        else
            dialog->reject();
    });
    dialog->setProperty(RunModalProperty, true);
    const QPointer<QDialog> alive(dialog);
    const int result = dialog->exec();
    if (alive)
        alive->setProperty(RunModalProperty, QVariant());
    return result;
}

void reportShownDialogs()
{
    if (qEnvironmentVariableIsEmpty("VARNDEL_AUTO_ANSWER") || !qApp)
        return;
    qApp->installEventFilter(new ShownDialogReporter(qApp));
}

static QString takeAnswer(bool *answered)
{
    if (nextFileMeanwhile)
        std::exchange(nextFileMeanwhile, nullptr)();
    *answered = nextFileAnswer.has_value();
    const QString path = nextFileAnswer.value_or(QString());
    nextFileAnswer.reset();
    return path;
}

QString chooseOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    bool answered = false;
    const QString path = takeAnswer(&answered);
    return answered ? path : QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString chooseSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    bool answered = false;
    const QString path = takeAnswer(&answered);
    return answered ? path : QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

void answerNextFileDialog(const QString &path, std::function<void()> meanwhile)
{
    nextFileAnswer = path;
    nextFileMeanwhile = std::move(meanwhile);
}

void showColorDialog(QColorDialog *dialog)
{
    if (!nextColorAnswer) {
        dialog->show();
        return;
    }
    const QColor answer = *nextColorAnswer;
    nextColorAnswer.reset();
    if (answer.isValid()) {
        dialog->setCurrentColor(answer);
        dialog->accept();
    } else {
        dialog->reject();
    }
}

void answerNextColorDialog(const QColor &color)
{
    nextColorAnswer = color;
}
