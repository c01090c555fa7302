#pragma once

#include <QFrame>
#include <QString>

namespace Ui
{
class StopCloseTime;
}

// The sleep-time list of the advanced page: eight times from 10 s to 15 min, written
// to byte 8 of the settings image in units of 10 seconds. Every choice the user makes
// is written, the same item again included; a refused one shows the confirmed item
// again. The panel announces nothing.
class StopCloseTime : public QFrame
{
    Q_OBJECT
public:
    explicit StopCloseTime(QWidget *parent = nullptr);
    ~StopCloseTime() override;

    // Shows the item the device's sleep time has; writes nothing. Indexes outside the
    // list change nothing.
    void SetIndex(int index);
    void SetItemText(int index, QString text);

    // The item of a sleep-time code, -1 for a code the list does not offer.
    static int itemOfCode(int code);

private slots:
    void on_StopClose_activated(int index);

private:
    Ui::StopCloseTime *ui;
    QString picturePath;
    // The item last confirmed; -1 until the first.
    int sleepIndex = -1;
};
