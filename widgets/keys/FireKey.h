#pragma once

#include <QDialog>
#include <QString>

namespace Ui
{
class FireKey;
}

// Asks for the interval (10..255) and count (0..3, 0 fires while the key is held)
// of a rapid-fire key. It only collects the values; the key page sends them.
class FireKey : public QDialog
{
    Q_OBJECT
public:
    explicit FireKey(QWidget *parent = nullptr);
    ~FireKey() override;

    // Presets; the spin boxes hold a value outside their range to the nearest bound.
    void SetInterval(int value);
    void SetCount(int value);

    // Set by OK only; interval and count are the values OK took.
    bool confirmed = false;
    int interval = 10;
    int count = 3;

private slots:
    void on_CloseButton_clicked();
    void on_NewHong_2_clicked();
    void on_NewHong_clicked();
    void SlotAllLanguage(int index);

private:
    Ui::FireKey *ui;
    QString picturePath;
};
