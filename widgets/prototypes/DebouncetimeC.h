#pragma once

#include <QFrame>
#include <QString>

namespace Ui
{
class DebouncetimeC;
}

// The key debounce time, 0 to 20 ms, with a plus and a minus button around a read-only
// number. Each step is written at once.
class DebouncetimeC : public QFrame
{
    Q_OBJECT
public:
    explicit DebouncetimeC(QWidget *parent = nullptr);
    ~DebouncetimeC() override;

    // Shows a value from the device; writes nothing.
    void SetDebounce(int ms);
    void SetSuffix(const QString &unit);

private slots:
    void on_AddLevelA_clicked();
    void on_ReduceLevelA_clicked();

private:
    Ui::DebouncetimeC *ui;
    QString pictureDir;
};
