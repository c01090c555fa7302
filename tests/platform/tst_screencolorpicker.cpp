// The screen colour picker reads what the screen shows under a point, and nothing
// where no screen is.
#include "widgets/platform/ScreenColorPicker.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

// The tests reach the picker through ScreenColorPicker::current(), the one place where it can be
// exchanged. Colours are read off the real screen, so a window has to be on it first.
class TestScreenColorPicker : public QObject
{
    Q_OBJECT
private slots:
    void colourUnderThePoint_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("left half") << QPoint(10, 40) << QColor(10, 200, 30);
        QTest::newRow("right half") << QPoint(110, 40) << QColor(250, 5, 90);
    }

    void colourUnderThePoint()
    {
        QFETCH(QPoint, at);
        QFETCH(QColor, expected);
        QWidget window;
        window.resize(120, 80);
        auto *left = new QWidget(&window);
        left->setGeometry(0, 0, 60, 80);
        left->setStyleSheet("background-color: rgb(10, 200, 30);");
        auto *right = new QWidget(&window);
        right->setGeometry(60, 0, 60, 80);
        right->setStyleSheet("background-color: rgb(250, 5, 90);");
        window.show();
        // Until the window is exposed the screen still shows what was there before.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QColor c = ScreenColorPicker::current()->colorAt(window.mapToGlobal(at));
        // rgb() leaves out alpha and colour spec, which QColor's own comparison takes into
        // account.
        QCOMPARE(c.rgb(), expected.rgb());
    }

    void nothingBeyondTheScreens()
    {
        // Covers all screens together, so a point 500 pixels beyond its corners lies on none of
        // them.
        const QRect all = QGuiApplication::primaryScreen()->virtualGeometry();
        QVERIFY(!ScreenColorPicker::current()->colorAt(all.bottomRight() + QPoint(500, 500)).isValid());
        QVERIFY(!ScreenColorPicker::current()->colorAt(all.topLeft() - QPoint(500, 500)).isValid());
    }

    void replaceable()
    {
        struct Fixed : ScreenColorPicker {
            QColor colorAt(const QPoint &) override { return Qt::blue; }
        } fixed;
        ScreenColorPicker *screen = ScreenColorPicker::current();
        ScreenColorPicker::replace(&fixed);
        QCOMPARE(ScreenColorPicker::current(), &fixed);
        // A null pointer brings the original picker back. This has to happen before fixed goes out
        // of scope, as current() hands out that very object.
        ScreenColorPicker::replace(nullptr);
        QCOMPARE(ScreenColorPicker::current(), screen);
    }
};

QTEST_MAIN(TestScreenColorPicker)
#include "tst_screencolorpicker.moc"
