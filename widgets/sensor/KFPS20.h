#pragma once

#include <QFrame>

namespace Ui
{
class KFPS20;
}

// The 20K-fps switch of the advanced page: a click writes 1 or 0 into byte 4 of the
// settings image; a refused write flips the switch back.
class KFPS20 : public QFrame
{
    Q_OBJECT
public:
    explicit KFPS20(QWidget *parent = nullptr);
    ~KFPS20() override;

    // Shows the device's state; a state set by program writes nothing.
    void SetKfpsChecked(bool on);

private slots:
    void SlotAllLanguage(int index);
    void on_KFPS_clicked(bool checked);

private:
    Ui::KFPS20 *ui;
};
