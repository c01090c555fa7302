#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QToolButton;

// What the second forms of the three sensor switches share: a title and a switch
// picture. A click writes 1 or 0 through the option's writer; unlike the sensor
// page's switches a refused write is not undone, and there is no tips icon.
class SwitchVariant : public QFrame
{
    Q_OBJECT
public:
    using Writer = bool (*)(int on);

    // Shows a state; writes nothing (the write answers clicks only).
    void SetChecked(bool on);
    void SetText(const QString &text);
    // The tooltip of the title itself.
    void SetTips(const QString &text);

protected:
    explicit SwitchVariant(QWidget *parent);
    void setUpSwitch(QToolButton *button, QLabel *title, Writer writer);
    void switchClicked(bool checked);

private:
    QToolButton *switchButton = nullptr;
    QLabel *titleLabel = nullptr;
    Writer write = nullptr;
    QString pictureDir;
};
