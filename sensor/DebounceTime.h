#pragma once

#include <QFrame>
#include <QString>

namespace Ui
{
class DebounceTime;
}

// The key debounce list of the key page, 0 to 15 ms (item index = milliseconds).
class DebounceTime : public QFrame
{
    Q_OBJECT
public:
    explicit DebounceTime(QWidget *parent = nullptr);
    ~DebounceTime() override;

    // Shows the time the device reports and announces its text to the home page.
    void SetDebounce(int ms);
    // Item index reads index followed by unit.
    void SetItemText(int index, QString unit);

private:
    Ui::DebounceTime *ui;
    QString picturePath;
    // The time last confirmed, which is also its item index.
    int debounceIndex = 0;
};
