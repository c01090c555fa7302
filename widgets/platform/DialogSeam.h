#pragma once

#include <QString>
#include <functional>

class QColor;
class QColorDialog;
class QDialog;
class QWidget;

// The places where the application waits for the user outside its own widgets.
// Tests answer them without a person: in-process tests set the file answers below;
// a child process started by a test sets VARNDEL_AUTO_ANSWER=accept or reject, and
// every dialog run through runModal is then answered at once, its class name and
// texts written to standard error.
int runModal(QDialog *dialog);

// With VARNDEL_AUTO_ANSWER set, a modal dialog shown without runModal (one that stays for
// the user to act on, as the repair dialog) is not answered: what it shows is written to
// standard error on one line each time it is painted changed, "shown: <class>: <texts>"
// (its visible labels' texts, "[<text>]" for each visible button, "(progress <value>)"
// for each visible progress bar), and "closed: <class>" once it hides. Called once the
// application object exists.
void reportShownDialogs();

QString chooseOpenFileName(
    QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString chooseSaveFileName(
    QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
// The next file dialog returns this path (empty: as if cancelled) without showing;
// `meanwhile` runs first, as what happens while the user looks for the file.
void answerNextFileDialog(const QString &path, std::function<void()> meanwhile = {});

// Shows a colour dialog without waiting for it; the user's choice arrives through its
// colorSelected signal. After answerNextColorDialog the dialog is answered at once
// instead: a valid colour is chosen, an invalid one cancels.
void showColorDialog(QColorDialog *dialog);
void answerNextColorDialog(const QColor &color);
