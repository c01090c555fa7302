/*
 * Prepares the mouse, then the window, for a panel's test, and lists a style sheet's pictures.
 */
#include "SensorPanelFixture.h"

#include "HubRecorder.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

bool SensorPanelFixture::startMouse()
{
    if (!mouse.start())
        return false;
    hub = new HubRecorder;
    hub->recordPanelAnnouncements();
    return true;
}

// The image is patched before the window exists, so a panel built in it starts from the patched
// values; on failure `window` is left as it was.
bool SensorPanelFixture::openWindow(const std::function<void(FlashDataMap &)> &patch, int width, int height)
{
    if (!mouse.prepare(patch))
        return false;
    window = new QWidget;
    window->resize(width, height);
    return true;
}

bool SensorPanelFixture::showWindow()
{
    window->show();
    return QTest::qWaitForWindowExposed(window);
}

QStringList sheetPictures(const QString &sheet, QStringList *missing)
{
    QStringList pictures;
    auto it = QRegularExpression(QStringLiteral("url\\(([^)]+)\\)")).globalMatch(sheet);
    while (it.hasNext()) {
        const QString file = it.next().captured(1);
        if (!QFile::exists(file))
            *missing << file;
        // "url(/a/skin/x.png)" gives "skin/x.png"; a missing file is listed here too, and repeats
        // are kept.
        pictures << file.section(QLatin1Char('/'), -2);
    }
    return pictures;
}
