#pragma once

#include <QThread>

// A worker of the screen-picture dialog that only reports that it runs. It ends when
// asked to (requestInterruption) and is stopped before it is destroyed.
class MyThread : public QThread
{
public:
    explicit MyThread(QObject *parent = nullptr);
    ~MyThread() override;

protected:
    void run() override;
};
