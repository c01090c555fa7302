/*
 * Drives a MyConmboBox through real input events and checks two behaviours: which index
 * previousIndex holds after mouse, keyboard and wheel use, and where the closed box draws its
 * text. The index tests share one helper that opens the popup with a click and confirms an item,
 * so the press comes before the choice. The drawing test grabs the widget and measures its dark
 * pixels.
 */
#include "WaitUntil.h"
#include "widgets/common/MyConmboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

class TestMyConmboBox : public QObject
{
    Q_OBJECT

    // Opens the popup with the mouse and picks an item in it, as a user does.
    static void chooseWithMouse(MyConmboBox &box, int index)
    {
        QTest::mouseClick(&box, Qt::LeftButton);
        QAbstractItemView *view = box.view();
        WAIT_VERIFY(view->isVisible());
        // This only moves the popup's highlight; the Return key below makes it the box's choice
        // and closes the popup.
        view->setCurrentIndex(box.model()->index(index, 0));
        QTest::keyClick(view, Qt::Key_Return);
        WAIT_VERIFY(!view->isVisible());
    }

private slots:
    void remembersIndexOfLastPress()
    {
        MyConmboBox box;
        box.addItems({ "a", "b", "c", "d", "e", "f" });
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.previousIndex, 0);

        box.setCurrentIndex(3);
        chooseWithMouse(box, 5);
        QCOMPARE(box.currentIndex(), 5);
        // The press saw index 3, before the choice moved the box to 5.
        QCOMPARE(box.previousIndex, 3);
    }

    // Key Down and one wheel notch move the box 0 to 1 to 2 while previousIndex stays 0; only the
    // later press records 2.
    void keyboardAndWheelLeaveIt()
    {
        MyConmboBox box;
        box.addItems({ "a", "b", "c", "d" });
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(box.currentIndex(), 1);
        QWheelEvent wheel(QPointF(5, 5), QPointF(box.mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box, &wheel);
        QCOMPARE(box.currentIndex(), 2);
        QCOMPARE(box.previousIndex, 0);

        chooseWithMouse(box, 3);
        QCOMPARE(box.previousIndex, 2);
        QTest::keyClick(&box, Qt::Key_Up);
        QCOMPARE(box.previousIndex, 2);
    }

    void closedBoxShowsTextCentred()
    {
        MyConmboBox box;
        // Black on white without a border leaves the text as the dark part of the edit field.
        box.setStyleSheet("QComboBox{background:white;color:black;border:0px;}");
        box.addItem("English");
        box.setFixedSize(300, 30);
        QImage image = box.grab().toImage();

        QStyleOptionComboBox option;
        option.initFrom(&box);
        option.editable = false;
        const QRect field
            = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);

        // The extent of dark pixels inside the edit field is the text.
        int left = field.right(), right = field.left();
        for (int x = field.left(); x <= field.right(); ++x) {
            for (int y = field.top(); y <= field.bottom(); ++y) {
                // The grab is in device pixels: at a ratio of 2 the image is 600 wide, so x 10
                // reads column 20.
                if (qGray(image.pixel(x * image.width() / box.width(), y * image.height() / box.height()))
                    < 128) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
            }
        }
        // With no dark pixel, left and right keep their swapped starting edges, and this fails.
        QVERIFY2(left < right, "no text drawn");
        const int textCentre = (left + right) / 2;
        QVERIFY2(qAbs(textCentre - field.center().x()) <= 3,
            qPrintable(QString("text centre %1, field centre %2").arg(textCentre).arg(field.center().x())));
    }
};

QTEST_MAIN(TestMyConmboBox)
#include "tst_myconmbobox.moc"
