#pragma once

#include <QSize>

class QWidget;

// The centring rule of the application's dialogs: centred over the widget (halves
// truncating toward zero), then shifted by (dx, dy). A caller that placed a dialog
// with another size than its own passes that size.
void placeDialogOver(
    QWidget *dialog, const QWidget *over, int dx = 0, int dy = 0, const QSize &assumedSize = QSize());
