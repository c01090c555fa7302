// The DPI slider jumps to the pressed point and then tells its parent, once.
#include "widgets/sensor/MySlider.h"

#include <QtTest>

namespace
{
// Records the click events the slider sends, with the slider's value at that moment.
class Parent : public QWidget
{
public:
    MySlider *slider = nullptr;
    QList<int> valuesAtClick;
    // No spy count can be -1, so a run in which the click event never arrives cannot match
    // changes.count().
    int valueChangesAtClick = -1;
    QSignalSpy *changes = nullptr;

protected:
    bool event(QEvent *event) override
    {
        // slider and changes are used here without a null check, so the test must set both before
        // it sends the click.
        if (event->type() == MySlider::ClickEventType) {
            valuesAtClick.append(slider->value());
            valueChangesAtClick = changes->count();
        }
        return QWidget::event(event);
    }
};
} // namespace

class TestMySlider : public QObject
{
    Q_OBJECT
private slots:
    void pressJumpsToPoint_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("value");
        // The expected value is 50 + 25950 * x / 728. Here x = 364 is half the width: 50 + 12975 =
        // 13025. For x = 182 the result is 6537.5, which is cut to 6537.
        QTest::newRow("middle") << 364 << 13025;
        QTest::newRow("left edge") << 0 << 50;
        QTest::newRow("past the last pixel") << 728 << 26000;
        QTest::newRow("quarter, truncated") << 182 << 6537;
    }

    void pressJumpsToPoint()
    {
        QFETCH(int, x);
        QFETCH(int, value);
        Parent parent;
        auto *slider = new MySlider(&parent);
        slider->setOrientation(Qt::Horizontal);
        slider->setRange(50, 26000);
        slider->setSingleStep(50);
        slider->setPageStep(50);
        slider->setTracking(false);
        // The start value must differ from the expected one, or valueChanged would not fire and
        // changes.last() would have no entry to read.
        slider->setValue(value == 50 ? 1000 : 50);
        slider->setGeometry(0, 0, 728, 25);
        parent.slider = slider;
        // Created after setValue, so the spy holds only the changes the click causes.
        QSignalSpy changes(slider, &QSlider::valueChanged);
        parent.changes = &changes;

        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 12));

        QCOMPARE(slider->value(), value);
        QCOMPARE(changes.last().at(0).toInt(), value);
        QCOMPARE(parent.valuesAtClick, QList<int> { value });
        // The event follows the last value change.
        QCOMPARE(parent.valueChangesAtClick, changes.count());
    }
};

QTEST_MAIN(TestMySlider)
#include "tst_myslider.moc"
