#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class MakeMacro;
}

// Asks for a macro to be created before the macro function can be chosen.
class MakeMacro : public NoticeDialog
{
    Q_OBJECT
public:
    explicit MakeMacro(QWidget *parent = nullptr);
    ~MakeMacro() override;

private slots:
    void on_CloseButton_clicked();
    void on_NewHong_clicked();
    void SlotAllLanguage(int index);

private:
    Ui::MakeMacro *ui;
};
