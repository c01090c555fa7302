// The two input widgets of the key dialogs and the function panel, driven with the
// mouse and the keyboard as a user would.
#include "widgets/keys/MyLineEdit.h"
#include "widgets/keys/MyToolButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// Records the keys that reach the widget around the line edit.
class KeyWitness : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

class TestKeyInputWidgets : public QObject
{
    Q_OBJECT

private slots:
    // A left press answers at once with clicked(false); its release adds nothing.
    void pressClicksBeforeRelease()
    {
        MyToolButton button;
        button.setCheckable(true);
        QSignalSpy clicks(&button, &QAbstractButton::clicked);

        QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.at(0).at(0).toBool(), false);
        QVERIFY(button.isChecked());
        QVERIFY(!button.isDown());

        QTest::mouseRelease(&button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
    }

    // The first press of a double click gives clicked(false), the second clicked(true).
    void doubleClickReportsChecked()
    {
        MyToolButton button;
        button.setCheckable(true);
        QSignalSpy clicks(&button, &QAbstractButton::clicked);

        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseDClick(&button, Qt::LeftButton);

        QCOMPARE(clicks.count(), 2);
        QCOMPARE(clicks.at(0).at(0).toBool(), false);
        QCOMPARE(clicks.at(1).at(0).toBool(), true);
        QVERIFY(button.isChecked());
    }

    void otherButtonsDoNothing_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }

    void otherButtonsDoNothing()
    {
        QFETCH(int, button);
        MyToolButton tool;
        tool.setCheckable(true);
        QSignalSpy clicks(&tool, &QAbstractButton::clicked);
        QSignalSpy toggles(&tool, &QAbstractButton::toggled);

        QTest::mouseClick(&tool, Qt::MouseButton(button));
        QTest::mouseDClick(&tool, Qt::MouseButton(button));

        QCOMPARE(clicks.count(), 0);
        QCOMPARE(toggles.count(), 0);
        QVERIFY(!tool.isChecked());
    }

    // Typed characters, editing keys and the paste shortcut change nothing, and no key
    // goes on to the dialog around the field.
    void typedKeysAreIgnored()
    {
        KeyWitness dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *field = new MyLineEdit(&dialog);
        auto *next = new QLineEdit(&dialog);
        layout->addWidget(field);
        layout->addWidget(next);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        field->setText(QStringLiteral("Ctrl+A"));
        field->setFocus();
        QVERIFY(field->hasFocus());
        QSignalSpy edits(field, &QLineEdit::textEdited);
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));

        QTest::keyClicks(field, QStringLiteral("xyz"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Escape);

        QCOMPARE(field->text(), QStringLiteral("Ctrl+A"));
        QCOMPARE(edits.count(), 0);
        QCOMPARE(dialog.keys, QList<int>());

        // Qt moves the focus on Tab before any key handler sees it.
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(next->hasFocus());
    }
};

QTEST_MAIN(TestKeyInputWidgets)
#include "tst_keyinputwidgets.moc"
