#pragma once

#include <QFrame>
#include <QString>

namespace Ui
{
class DebounceTime;
}

// The key debounce list of the key page, 0 to 15 ms (item index = milliseconds = the
// value of byte 6 of the settings image). A choice is written at once; short times
// bring a warning unless the key page is filling itself.
class DebounceTime : public QFrame
{
    Q_OBJECT
public:
    explicit DebounceTime(QWidget *parent = nullptr);
    ~DebounceTime() override;

    // Shows the time the device reports and announces its text to the home page; an
    // open list closes unanswered. A value the list has no item for is ignored.
    void SetDebounce(int ms);
    // Item index reads index followed by unit.
    void SetItemText(int index, QString unit);

private slots:
    void on_Debunce_currentIndexChanged(int index);

private:
    Ui::DebounceTime *ui;
    QString picturePath;
    // The time last confirmed, which is also its item index; -1 until the first one.
    int debounceIndex = -1;
};
