#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class FindNewVer;
}

// Never opened by the application itself; kept so that a page can show it.
// New-firmware notice with a "do not show again" box.
class FindNewVer : public NoticeDialog
{
    Q_OBJECT
public:
    explicit FindNewVer(QWidget *parent = nullptr);
    ~FindNewVer() override;

private slots:
    void on_NewHong_clicked();
    void SlotAllLanguage(int index);
    void on_CloseButton_clicked();

private:
    Ui::FindNewVer *ui;
};
