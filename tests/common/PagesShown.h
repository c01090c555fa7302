#pragma once

#include <QMap>
#include <QString>

class QWidget;

// What the key, sensor, lighting and advanced pages under `top` show, control by
// control, each by its path on its page: what a user sees of them once the page is on
// screen.
QMap<QString, QString> pagesShown(QWidget *top);

// The controls whose value differs between two looks, one line each, for a message.
QString shownDifferences(const QMap<QString, QString> &was, const QMap<QString, QString> &is);
