#pragma once

// What the lighting panel tests share: one simulated mouse behind a receiver holding a
// patterned image, image comparison that names the first differing byte, and choosing
// a box entry the way a user does.
#include "ImageFixtures.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/settings/LanguageLoader.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>
#include <cstring>
#include <functional>

namespace LightingFixture
{
const QByteArray MouseId = "m1";

inline QByteArray plugMouseBehindReceiver()
{
    SimulationControl::reset();
    SimulationControl::addMouse(QString::fromLatin1(MouseId), 1, true);
    const QByteArray path = SimulationControl::addDevice(
        SimulationControl::DeviceKind::Receiver, QString::fromLatin1(MouseId), 4, 1);
    UsbServerC_Start(path.constData(), path.constData(), nullptr);
    return path;
}

// Once per test case of a panel with texts: the mouse plugged, the language files read.
inline QByteArray plugMouseAndLoadTexts()
{
    const QByteArray path = plugMouseBehindReceiver();
    LanguageLoader().LoadLanguageTexts(QCoreApplication::applicationDirPath() + "/Language");
    return path;
}

// A control of the panel under test, found by name; a missing one ends the run.
template <typename T> T *childOf(const QObject *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

// The patterned image the mouse holds when a test starts.
inline FlashDataMap startImage()
{
    return storablePatternImage();
}

inline FlashDataMap patched(const std::function<void(FlashDataMap &)> &change)
{
    FlashDataMap image = startImage();
    change(image);
    return image;
}

// Fresh globals, the mouse online with the start image stored, input enabled.
inline void startRun(const QByteArray &path)
{
    SimulationControl::setOnline(MouseId, true);
    ResetGlobals();
    devicePath = path;
    flashDataMap = startImage();
    QVERIFY(ProtocolDataUpdate(&flashDataMap));
    FlashDataMap stored;
    QVERIFY(SimulationControl::storedImage(MouseId, &stored));
    QVERIFY(std::memcmp(&stored, &flashDataMap, sizeof(stored)) == 0);
    SimulationControl::takeImagesTaken();
    SimulationControl::resetCallCounts();
    uiInputEnabled = true;
}

// The ways a level slider's drag ends without the mouse taking the level, as rows of a
// test table: the device leaves during the drag or before the release, the send fails,
// the image is of a profile the mouse has left (refused, without a notice, until the
// next read), or input is off (nothing is written).
inline void addUnwrittenDragRows(const QStringList &sliders)
{
    QTest::addColumn<QString>("sliderName");
    QTest::addColumn<QString>("why");
    for (const QString &slider : sliders)
        for (const char *why :
            { "offline mid-drag", "offline at release", "failed send", "other profile", "input off" })
            QTest::newRow(qPrintable(slider + QStringLiteral(", ") + QLatin1String(why)))
                << slider << QString(why);
}

// A drag of the slider from its level two steps on, the first step online, with the
// row's refusal at its moment; the number follows the first step.
inline void dragTwoStepsUnwritten(QSlider *slider, QSpinBox *number, const QString &why)
{
    const int from = slider->value();
    slider->setSliderDown(true);
    slider->setSliderPosition(from + 1);
    QCOMPARE(number->value(), from + 1);
    if (why == QLatin1String("offline mid-drag"))
        SimulationControl::setOnline(MouseId, false);
    slider->setSliderPosition(from + 2);
    if (why == QLatin1String("offline at release"))
        SimulationControl::setOnline(MouseId, false);
    else if (why == QLatin1String("failed send"))
        SimulationControl::failNextSend();
    else if (why == QLatin1String("input off"))
        uiInputEnabled = false;
    else if (why == QLatin1String("other profile")) {
        SettingsImage::noteProfile(0);
        SettingsImage::noteProfile(1);
    }
    slider->setSliderDown(false);
}

inline FlashDataMap storedImage()
{
    FlashDataMap stored;
    std::memset(&stored, 0, sizeof(stored));
    SimulationControl::storedImage(MouseId, &stored);
    return stored;
}

// Opens the box's list, walks to the entry with the arrow keys and takes it with Return.
inline bool chooseEntry(QComboBox *box, int entry)
{
    box->showPopup();
    QAbstractItemView *list = box->view();
    // Long: on a busy machine the list may take seconds to open or close.
    if (!QTest::qWaitFor([&] { return list->isVisible(); }, 10000))
        return false;
    int at = box->currentIndex();
    while (at < entry) {
        QTest::keyClick(list, Qt::Key_Down);
        ++at;
    }
    while (at > entry) {
        QTest::keyClick(list, Qt::Key_Up);
        --at;
    }
    QTest::keyClick(list, Qt::Key_Return);
    // Long: on a busy machine the list may take seconds to open or close.
    return QTest::qWaitFor([&] { return !list->isVisible(); }, 10000);
}
// Pictures the style sheets of a panel and its controls name that are not on disk; the
// count of named pictures goes to named.
inline QStringList missingPictures(QWidget *panel, int *named)
{
    const QRegularExpression url(QStringLiteral("url\\(\\s*\"?([^\")]+)\"?\\s*\\)"));
    QStringList missing;
    *named = 0;
    QList<QWidget *> widgets = panel->findChildren<QWidget *>();
    widgets << panel;
    for (const QWidget *w : widgets) {
        auto it = url.globalMatch(w->styleSheet());
        while (it.hasNext()) {
            const QString file = it.next().captured(1).trimmed();
            ++*named;
            if (!QFileInfo::exists(file))
                missing << w->objectName() + QStringLiteral(": ") + file;
        }
    }
    return missing;
}
} // namespace LightingFixture

// The image the mouse stores now equals the expected one, byte for byte.
#define COMPARE_STORED(expected)                                                                             \
    do {                                                                                                     \
        const QString difference = firstDifference(LightingFixture::storedImage(), expected);                \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                              \
    } while (false)

#define COMPARE_IMAGE(actual, expected)                                                                      \
    do {                                                                                                     \
        const QString difference = firstDifference(actual, expected);                                        \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                              \
    } while (false)
