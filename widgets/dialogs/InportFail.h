#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class InportFail;
}

// The result of the last settings import: 0 accepted, 1 not a settings file or
// unreadable, 2 made for another sensor or more DPI stages than the device has,
// ImportMouseSwitched chosen for a mouse or profile no longer shown.
extern int importResult;
const int ImportMouseSwitched = 3;

// Tells why a settings file was refused, following importResult.
class InportFail : public NoticeDialog
{
    Q_OBJECT
public:
    explicit InportFail(QWidget *parent = nullptr);
    ~InportFail() override;

private slots:
    void on_NewHong_clicked();
    void SlotAllLanguage(int index);
    void on_CloseButton_clicked();

private:
    Ui::InportFail *ui;
};
