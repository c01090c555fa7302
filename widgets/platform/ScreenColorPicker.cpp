#include "widgets/platform/ScreenColorPicker.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace
{
ScreenColorPicker *replacement = nullptr;
} // namespace

QColor ScreenColorPicker::colorAt(const QPoint &globalPosition)
{
    QScreen *screen = QGuiApplication::screenAt(globalPosition);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QColor();
    // The grab is in the screen's own logical coordinates; Qt scales it by the
    // screen's pixel ratio, so one logical pixel may come back as several.
    const QPoint local = globalPosition - screen->geometry().topLeft();
    const QPixmap grab = screen->grabWindow(0, local.x(), local.y(), 1, 1);
    if (grab.isNull())
        return QColor();
    const QImage image = grab.toImage();
    if (image.isNull() || !image.valid(0, 0))
        return QColor();
    return QColor(image.pixel(0, 0));
}

ScreenColorPicker *ScreenColorPicker::current()
{
    static ScreenColorPicker screenPicker;
    return replacement ? replacement : &screenPicker;
}

void ScreenColorPicker::replace(ScreenColorPicker *picker)
{
    replacement = picker;
}
