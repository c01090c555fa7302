#pragma once

#include "widgets/shell/Dialog.h"

#include <QByteArray>
#include <QMap>
#include <QStackedWidget>
#include <QString>

#include <functional>

class QAbstractButton;

// What the key, sensor, lighting and advanced pages under `top` show, control by
// control, each by its path on its page: what a user sees of them once the page is on
// screen.
QMap<QString, QString> pagesShown(QWidget *top);

// The controls whose value differs between two looks, one line each, for a message.
QString shownDifferences(const QMap<QString, QString> &was, const QMap<QString, QString> &is);

// Reads the opened mouse again and fails the running test, naming `log`, when anything
// `shown` lists has changed once `settle` has waited the window quiet: what the window
// showed was what the mouse holds.
void freshReadShowsTheSame(const std::function<QMap<QString, QString>()> &shown,
    const std::function<void()> &settle, const QByteArray &log);

// The shown button of that name under `top`: the list's close and the hidden dialogs'
// buttons share the configuration window's names.
QAbstractButton *shownButton(QWidget *top, const QString &name);

// A control of the configuration window's own frame under `top`, not of one of its pages.
template <typename T> T *frameChild(QWidget *top, const char *name)
{
    auto *window = top->findChild<Dialog *>();
    auto *pages = window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetDialog"));
    for (T *w : window->findChildren<T *>(QLatin1String(name)))
        if (!pages->isAncestorOf(w))
            return w;
    return nullptr;
}
