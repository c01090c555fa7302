#include "widgets/platform/DialogSeam.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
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
} // namespace

int runModal(QDialog *dialog)
{
    const QByteArray answer = qgetenv("VARNDEL_AUTO_ANSWER");
    if (!answer.isEmpty()) {
        QTimer::singleShot(0, dialog, [dialog, answer]() {
            reportDialog(dialog);
            if (answer == "accept")
                dialog->accept();
            else
                dialog->reject();
        });
    }
    return dialog->exec();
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
