#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class MouseOffLine;
}

// Which text the next offline notice shows: 0 the device is offline, 1 it did not
// report back in time. The top window sets it before it builds the notice.
extern int offlineNoticeKind;

// Tells that the mouse does not answer; closes itself when it answers again.
class MouseOffLine : public NoticeDialog
{
    Q_OBJECT
public:
    explicit MouseOffLine(QWidget *parent = nullptr);
    ~MouseOffLine() override;

private slots:
    void on_NewHong_clicked();
    void on_CloseButton_clicked();
    void SlotAllLanguage(int index);

private:
    Ui::MouseOffLine *ui;
};
