#pragma once

#include "hidusb/SimulationControl.h"
#include "widgets/shell/DialogChange.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLabel>
#include <QObject>
#include <QRegularExpression>
#include <QString>

class ModalButler;

// The selection page on its own against the simulation, for its test programs: each
// test starts with an empty simulation, no failed-upgrade record, fresh globals and a
// shown page, and ends with no modal dialog left unexpected. The test classes derive
// from it; QTest runs its initTestCase, cleanupTestCase, init and cleanup for them.
class SelectionPageFixture : public QObject
{
    Q_OBJECT

protected:
    using Kind = SimulationControl::DeviceKind;

    DialogChange *page = nullptr;
    ModalButler *butler = nullptr;
    int mouseCount = 0;

    template <class T> T *child(const char *name)
    {
        T *w = page->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    bool shown(const char *name) { return child<QWidget>(name)->isVisible(); }
    QString text(const char *name) { return child<QLabel>(name)->text(); }

    // A receiver of the class with its own mouse of the model (Drive<drive>).
    QByteArray plugReceiver(int receiverClass, int drive, bool online = true)
    {
        const QString mouse = QStringLiteral("m%1").arg(++mouseCount);
        SimulationControl::addMouse(mouse, drive, online);
        return SimulationControl::addDevice(Kind::Receiver, mouse, receiverClass, drive);
    }
    QByteArray plugWired(int drive)
    {
        const QString mouse = QStringLiteral("m%1").arg(++mouseCount);
        SimulationControl::addMouse(mouse, drive, true);
        return SimulationControl::addDevice(Kind::Wired, mouse, 0, drive);
    }
    // Lets the hot-plug callbacks the simulation queued run, and the old tiles go.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static QString pictureOf(const QWidget *w)
    {
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("background-image: ?url\\(\"?[^)\"]*/([^/)\"]+)\"?\\)"))
                  .match(w->styleSheet());
        return m.hasMatch() ? m.captured(1) : QString();
    }
    // The arrows on show; "?" when a shown arrow lacks its picture.
    static QString arrows(DialogChange *page)
    {
        const QWidget *leftButton = page->findChild<QWidget *>("LeftButton");
        const QWidget *rightButton = page->findChild<QWidget *>("RightButton");
        const bool left = leftButton->isVisible();
        const bool right = rightButton->isVisible();
        if ((left && !leftButton->styleSheet().contains("/Left.png"))
            || (right && !rightButton->styleSheet().contains("/Right.png")))
            return "?";
        return left && right ? "LR" : left ? "L" : right ? "R" : "-";
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
};
