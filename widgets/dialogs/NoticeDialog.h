#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QFrame;
class QLabel;
class QToolButton;
class QWidget;

// The frame every small notice and question shares: a 300 x 140 frameless modal
// window (taller for a notice naming a long folder) with a skin picture, a centred
// message, a close button and OK-style buttons.
// Each notice is its own subclass with its own form; this holds what they repeat.
class NoticeDialog : public QDialog
{
    Q_OBJECT
public:
    // For the questions: true only after OK; Cancel, the close button and Escape leave it false.
    bool confirmed = false;

    // For a notice or question about the opened device: the window going back to the
    // list closes it unanswered. Nothing there polls or answers for that device any
    // more, and an answer would act on a device the window has let go.
    void closeWhenTheDeviceIsLetGo();
    // The window let the device go while this stood.
    bool deviceLetGo() const { return m_deviceLetGo; }

protected:
    explicit NoticeDialog(QWidget *parent);

    // Window flags, message colour and the skin of the frame, the close button and
    // the given OK-style buttons.
    void applySkin(
        QFrame *frame, QLabel *label, QToolButton *closeButton, const QList<QToolButton *> &okButtons);
    // Taller by `pixels`, for a message that names a folder: the label gets the room, the
    // widgets below it and the frame move down with it, and the skin's picture, drawn
    // for the form's size, is stretched over the frame's new one.
    void growDown(int pixels, QFrame *frame, QLabel *label, const QList<QWidget *> &below);
    // Fonts follow the screen's resolution once, after the texts are set.
    void scaleFontsToScreen();
    // Closes the notice with the user's answer.
    void answer(bool confirm)
    {
        confirmed = confirm;
        close();
    }

    // Called as the window lets the device go, before the notice closes.
    virtual void onDeviceLetGo() { }
    // A notice kept for the next device (the wait notice of the configuration window).
    void clearDeviceLetGo() { m_deviceLetGo = false; }

    QString pictureDir;

private:
    bool m_deviceLetGo = false;
    bool m_closesWithTheDevice = false;
};
