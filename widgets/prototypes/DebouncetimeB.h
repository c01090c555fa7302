#pragma once

#include <QFrame>
#include <QString>

namespace Ui
{
class DebouncetimeB;
}

// The key debounce time, 1 to 20 ms, on a slider with a read-only number beside it.
// The slider delivers its value on release, so one drag writes once.
class DebouncetimeB : public QFrame
{
    Q_OBJECT
public:
    explicit DebouncetimeB(QWidget *parent = nullptr);
    ~DebouncetimeB() override;

    // Shows a value from the device; writes nothing.
    void SetDebounce(int ms);
    void SetSuffix(const QString &unit);

private slots:
    void on_Debunce_sliderMoved(int position);
    void on_Debunce_valueChanged(int value);

private:
    Ui::DebouncetimeB *ui;
    QString pictureDir;
};
