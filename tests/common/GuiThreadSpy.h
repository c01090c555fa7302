#pragma once

#include <QList>
#include <QObject>
#include <QVariant>

// Records a signal's emissions, with their arguments, on the GUI thread. One emitted
// there is recorded at once; one emitted on another thread (the device library's)
// arrives queued, so the test reads the record, and drops the spy, without racing that
// thread. A QSignalSpy records on the emitting thread.
class GuiThreadSpy : public QObject
{
public:
    template <typename Sender, typename Signal> GuiThreadSpy(const Sender *sender, Signal signal)
    {
        connect(sender, signal, this, [this](auto... args) { m_emissions.append({ QVariant::fromValue(args)... }); });
    }

    int count() const { return m_emissions.size(); }
    const QVariantList &first() const { return m_emissions.first(); }
    const QVariantList &at(int i) const { return m_emissions.at(i); }

private:
    QList<QVariantList> m_emissions;
};
