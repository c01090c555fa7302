// The lighting-mode editor: the controls each mode shows, the colour numbers with their
// buttons and presets, the preview, and the colour board's pick through a replaced
// picker on a screen scaled by 2.
#include "WaitUntil.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "widgets/platform/ScreenColorPicker.h"
#include "widgets/prototypes/LightModeSet.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace
{
class AnsweringPicker : public ScreenColorPicker
{
public:
    QColor answer;
    QList<QPoint> asked;
    QColor colorAt(const QPoint &globalPosition) override
    {
        asked.append(globalPosition);
        return answer;
    }
};

const QStringList ColourGroup { "label_6", "label_7", "label_8", "labelPreView", "label_11", "label_10",
    "label_12", "ReduceR", "ReduceG", "ReduceB", "RSpinBox", "GSpinBox", "BSpinBox", "AddR", "AddG", "AddB",
    "label_13", "toolButtonColorA", "toolButtonColorG", "toolButtonColorN" };
} // namespace

class TestLightModeSet : public QObject
{
    Q_OBJECT

    AnsweringPicker picker;
    LightModeSet *dialog = nullptr;

    template <typename T = QWidget> T *child(const QString &name) { return dialog->findChild<T *>(name); }
    int value(const char *box) { return child<QSpinBox>(box)->value(); }
    QString preview() { return child<QLabel>("labelPreView")->styleSheet(); }

    // Colour group, brightness slider, speed slider, line, line_2.
    QList<bool> shown()
    {
        bool group = child(ColourGroup.first())->isVisible();
        for (const QString &name : ColourGroup)
            if (child(name)->isVisible() != group)
                return {};
        return { group, child("horizontalLight")->isVisible(), child("horizontalSpeed")->isVisible(),
            child("line")->isVisible(), child("line_2")->isVisible() };
    }

private slots:
    void initTestCase() { ScreenColorPicker::replace(&picker); }
    void cleanupTestCase() { ScreenColorPicker::replace(nullptr); }
    void init()
    {
        ResetGlobals();
        picker.answer = QColor();
        picker.asked.clear();
        dialog = new LightModeSet;
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
    }
    void cleanup() { delete dialog; }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<bool>>("expected");
        QTest::newRow("0 off") << 0 << QList<bool> { false, false, false, true, true };
        QTest::newRow("1") << 1 << QList<bool> { false, true, true, false, false };
        QTest::newRow("2") << 2 << QList<bool> { true, true, true, false, false };
        QTest::newRow("3") << 3 << QList<bool> { true, true, false, false, true };
        QTest::newRow("4") << 4 << QList<bool> { false, true, true, false, false };
        QTest::newRow("5") << 5 << QList<bool> { false, true, true, false, false };
    }

    // Starting off, then through mode 3 to the row's mode; the fixed controls stay.
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(QList<bool>, expected);
        QCOMPARE(child<QComboBox>("LightMod")->currentText(), QStringLiteral("关闭"));
        QCOMPARE(shown(), QList<bool>({ false, false, false, true, true }));
        child<QComboBox>("LightMod")->setCurrentIndex(3);
        child<QComboBox>("LightMod")->setCurrentIndex(mode);
        QCOMPARE(shown(), expected);
        for (const char *fixed : { "label", "LightMod", "label_2", "label_3", "CloseButton" })
            QVERIFY(child(fixed)->isVisible());
    }

    // Plus and minus stop at 255 and 0 without touching the preview; presets set the
    // numbers in order, each change redrawing the preview, and an equal preset changes
    // nothing.
    void colourNumbers()
    {
        child<QComboBox>("LightMod")->setCurrentIndex(2);
        child<QSpinBox>("RSpinBox")->setValue(254);
        QTest::mouseClick(child<QToolButton>("AddR"), Qt::LeftButton);
        QCOMPARE(value("RSpinBox"), 255);
        const QString atTop = preview();
        QTest::mouseClick(child<QToolButton>("AddR"), Qt::LeftButton);
        QCOMPARE(value("RSpinBox"), 255);
        QCOMPARE(preview(), atTop);
        QTest::mouseClick(child<QToolButton>("ReduceB"), Qt::LeftButton);
        QCOMPARE(value("BSpinBox"), 0);

        QTest::mouseClick(child<QToolButton>("toolButtonColorA"), Qt::LeftButton);
        QStringList sheets;
        connect(child<QSpinBox>("GSpinBox"), QOverload<int>::of(&QSpinBox::valueChanged), this,
            [&] { sheets << preview(); });
        connect(child<QSpinBox>("BSpinBox"), QOverload<int>::of(&QSpinBox::valueChanged), this,
            [&] { sheets << preview(); });
        QTest::mouseClick(child<QToolButton>("toolButtonColorK"), Qt::LeftButton);
        QCOMPARE(sheets,
            QStringList({ "QLabel{background-color: rgb(255,255,0);border: 2px solid  rgb(220,220,220);}",
                "QLabel{background-color: rgb(255,255,255);border: 2px solid  rgb(220,220,220);}" }));
        QTest::mouseClick(child<QToolButton>("toolButtonColorK"), Qt::LeftButton);
        QCOMPARE(sheets.size(), 2);

        QTest::mouseClick(child<QToolButton>("toolButtonColorJ"), Qt::LeftButton);
        QCOMPARE(QList<int>({ value("RSpinBox"), value("GSpinBox"), value("BSpinBox") }),
            QList<int>({ 96, 25, 133 }));
    }

    // On a screen scaled by 2 the board asks the picker at the pointer's logical global
    // place (the picker grabs in device pixels itself) and takes its colour, even while
    // the board is hidden; a grab that yields nothing keeps the colour.
    void colourBoardPick()
    {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        QLabel *board = child<QLabel>("label_7");
        QVERIFY(!board->isVisible());
        picker.answer = QColor(12, 34, 56);
        const QPoint inside = board->geometry().center();
        QTest::mouseClick(dialog, Qt::LeftButton, {}, inside);
        QCOMPARE(picker.asked, QList<QPoint> { dialog->mapToGlobal(inside) });
        QCOMPARE(QList<int>({ value("RSpinBox"), value("GSpinBox"), value("BSpinBox") }),
            QList<int>({ 12, 34, 56 }));
        QCOMPARE(preview(),
            QStringLiteral("QLabel{background-color: rgb(12,34,56);border: 2px solid  rgb(220,220,220);}"));

        picker.answer = QColor();
        QTest::mouseClick(dialog, Qt::LeftButton, {}, inside);
        QCOMPARE(QList<int>({ value("RSpinBox"), value("GSpinBox"), value("BSpinBox") }),
            QList<int>({ 12, 34, 56 }));

        picker.asked.clear();
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 300));
        QVERIFY(picker.asked.isEmpty());
    }

    // A press outside the number boxes takes the focus from them.
    void pressTakesFocus()
    {
        child<QComboBox>("LightMod")->setCurrentIndex(3);
        QSpinBox *green = child<QSpinBox>("GSpinBox");
        QTest::mouseClick(green, Qt::LeftButton);
        WAIT_VERIFY_WITH_TIMEOUT(green->hasFocus(), 2000);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, child("label_7")->geometry().center());
        QVERIFY(!green->hasFocus());
        QVERIFY(dialog->hasFocus());
    }

    // Closing tells the hub once and only hides; the dialog shows its state again.
    void closeKeepsState()
    {
        QSignalSpy check(PostMsg::Instance(), &PostMsg::SigButtonCheck);
        child<QComboBox>("LightMod")->setCurrentIndex(4);
        child<QSlider>("horizontalLight")->setValue(7);
        QTest::mouseClick(child<QToolButton>("CloseButton"), Qt::LeftButton);
        QCOMPARE(check.count(), 1);
        QVERIFY(!dialog->isVisible());
        dialog->show();
        QCOMPARE(child<QComboBox>("LightMod")->currentIndex(), 4);
        QCOMPARE(child<QSlider>("horizontalLight")->value(), 7);
    }
};

int main(int argc, char *argv[])
{
    // The colour board's pick on a screen scaled by 2.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestLightModeSet test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lightmodeset.moc"
