#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QToolButton;

// What the three sensor switches (ripple control, angle snapping, motion sync) share:
// a switch picture, a title and a tips icon. A click writes 1 or 0 into one byte of
// the settings image through the option's writer; a refused write flips the switch
// back without a signal. The switches announce nothing to other pages.
class SwitchPanel : public QFrame
{
    Q_OBJECT
public:
    using Writer = bool (*)(int on);

    // Shows a state the device reports; writes nothing.
    void SetChecked(bool on);
    // The title; the tips icon follows its end.
    void SetText(QString text);
    void SetTips(QString text);

protected:
    explicit SwitchPanel(QWidget *parent);
    // Called by the derived panel once its form is set up.
    void setUpSwitch(QToolButton *button, QLabel *title, QLabel *tips, Writer writer);
    // The switch's click handler; checked is its new state.
    void switchClicked(bool checked);

private:
    QToolButton *switchButton = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *tipsLabel = nullptr;
    Writer write = nullptr;
    QString picturePath;
};
