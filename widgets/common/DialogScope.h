#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// What a dialog or menu opened from a page answers for: the device the window shows and
// the profile its image is of as it opens. Once the window lets that device go, another
// device is bound, another mouse answers behind the receiver or the mouse takes another
// profile (its own profile button, the settings page's factory reset), the dialog closes
// unanswered: its answer would land on another mouse's or another profile's keys. The
// caller asks holds() after the dialog returns too, for a change whose report has not
// come through yet. A question about the whole mouse (its factory reset) answers for the
// device alone: the mouse's profile button leaves it standing.
class DialogScope : public QObject
{
public:
    enum class For { DeviceAndProfile, Device };

    explicit DialogScope(QWidget *dialog, For what = For::DeviceAndProfile);

    // The device and the profile are still those the dialog was opened for.
    bool holds() const;

private:
    void closeWhenGone();

    QPointer<QWidget> m_dialog;
    quint64 m_binding;
    quint64 m_profile;
    For m_for;
    bool m_letGo;
};
