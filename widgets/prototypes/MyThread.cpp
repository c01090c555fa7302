#include "widgets/prototypes/MyThread.h"

#include <QDebug>

MyThread::MyThread(QObject *parent)
    : QThread(parent)
{
}

MyThread::~MyThread()
{
    // Destroying a running QThread aborts the process.
    requestInterruption();
    wait();
}

void MyThread::run()
{
    while (!isInterruptionRequested()) {
        qDebug() << "Thread is running";
        msleep(100);
    }
}
