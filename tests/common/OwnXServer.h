#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QVector>

// An X server of its own (Xvfb, one 1920 x 1080 screen of the given resolution): it picks
// a free display itself and names it, so runs started at the same moment elsewhere never
// share one. Ended with the object.
class OwnXServer
{
public:
    explicit OwnXServer(int dpi = 96);
    ~OwnXServer();
    OwnXServer(const OwnXServer &) = delete;
    OwnXServer &operator=(const OwnXServer &) = delete;

    // The real executable's environment on this server: data, settings, runtime and temp
    // folders below `home` (made here), no scaling asked of Qt, and every notice answered
    // with its OK and reported on the error output ("modal: <class>: <texts>"), as a
    // notice nobody can click would hold the run; a dialog shown to stay for clicks is
    // reported as it changes and left for them (reportShownDialogs).
    QProcessEnvironment programEnvironment(const QString &home) const;
    // A click of the first button at that point of the screen, through the server's
    // XTEST input as a user's hand makes it; false when the server did not take it.
    bool click(const QPoint &at) const;
    // The screen's pixels in that rectangle, as the server shows them; a null image when
    // the server did not give them.
    QImage grab(const QRect &area) const;
    // Where the windows shown on the screen stand (no window manager frames them), the
    // top one last; empty when the server did not tell.
    QVector<QRect> shownWindows() const;

    QString display; // empty when the server did not start

private:
    QProcess m_process;
};
