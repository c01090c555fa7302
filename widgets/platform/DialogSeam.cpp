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

void reportDialog(QDialog *dialog)
{
    QString texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts += QLatin1Char(' ') + label->text();
    }
    std::fprintf(stderr, "modal: %s:%s\n", dialog->metaObject()->className(), texts.toUtf8().constData());
    std::fflush(stderr);
}

// Set on a dialog while runModal runs it, which reports it itself; on a dialog shown
// otherwise, what was reported of it last.
const char RunModalProperty[] = "varndelRunModal";
const char ReportedProperty[] = "varndelReportedTexts";

QString shownTexts(const QDialog *dialog)
{
    QString texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->isVisible() && !label->text().isEmpty())
            texts += QLatin1Char(' ') + label->text();
    }
    for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && !button->text().isEmpty())
            texts += QStringLiteral(" [%1]").arg(button->text());
    }
    for (const QProgressBar *bar : dialog->findChildren<QProgressBar *>()) {
        if (bar->isVisible())
            texts += QStringLiteral(" (progress %1)").arg(bar->value());
    }
    return texts.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Reported at paints: every change of what a dialog shows reaches one, whatever made it.
class ShownDialogReporter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        if (event->type() == QEvent::Paint) {
            auto *dialog = qobject_cast<QDialog *>(static_cast<QWidget *>(watched)->window());
            if (!dialog || !dialog->isModal() || !dialog->isVisible()
                || dialog->property(RunModalProperty).toBool())
                return false;
            const QString texts = shownTexts(dialog);
            const QVariant reported = dialog->property(ReportedProperty);
            if (reported.isValid() && reported.toString() == texts)
                return false;
            dialog->setProperty(ReportedProperty, texts);
            std::fprintf(
                stderr, "shown: %s:%s\n", dialog->metaObject()->className(), texts.toUtf8().constData());
            std::fflush(stderr);
        } else if (event->type() == QEvent::Hide) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (!dialog || !dialog->property(ReportedProperty).isValid())
                return false;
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
