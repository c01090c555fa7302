#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class ContainReset;
}

// Asks whether the default settings are to be restored; read confirmed after exec().
class ContainReset : public NoticeDialog
{
    Q_OBJECT
public:
    explicit ContainReset(QWidget *parent = nullptr);
    ~ContainReset() override;

    // Replaces the question, for callers that ask something else with the same buttons.
    void SetText(QString text);

private slots:
    void on_CloseButton_clicked();
    void on_OK_clicked();
    void on_Cancel_clicked();
    void SlotAllLanguage(int index);

private:
    Ui::ContainReset *ui;
};
