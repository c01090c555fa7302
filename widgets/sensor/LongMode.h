#pragma once

#include <QFrame>

namespace Ui
{
class LongMode;
}

// The long-range switch of the advanced page. The mode lives in the receiver, not in
// the settings image: every new state, the user's or the device link's, is sent with
// one library call; a refused one puts the box back.
class LongMode : public QFrame
{
    Q_OBJECT
public:
    explicit LongMode(QWidget *parent = nullptr);
    ~LongMode() override;

    // Shows the receiver's state: the box changes silently and nothing is sent back.
    void SetLongModeChecked(bool on);

private slots:
    void SlotAllLanguage(int index);
    void on_checkBox_toggled(bool checked);

private:
    Ui::LongMode *ui;
};
