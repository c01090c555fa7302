#pragma once

#include "hidusb/FlashDataMap.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

// Records the hub signals of the shell and the wait notice in the order they were
// emitted, as "SigName(arg,...)", and the bytes of every image they carry.
class HubRecorder : public QObject
{
public:
    HubRecorder();

    QStringList log;
    QList<QByteArray> images;

    void clear()
    {
        log.clear();
        images.clear();
    }
    // Also records what the sensor page and its panels tell other pages: SigAddReport,
    // SigHideModel, SigAddLOD, SigAddSensor and Sig20KOpen.
    void recordPanelAnnouncements();
    // Entries whose signal name starts with one of the given names.
    QStringList only(const QStringList &names) const;

private:
    template <typename Signal> void record(Signal signal, const char *name);
    QString argText(int value) { return QString::number(value); }
    QString argText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    QString argText(const QString &value) { return value; }
    QString argText(const FlashDataMap &image);
};
