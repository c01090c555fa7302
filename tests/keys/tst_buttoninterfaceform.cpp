// The key page's form: the widget tree other code reaches by name, the stacks'
// starting pages, and what the page shows once constructed.
#include "WaitUntil.h"
#include "core/hub/Globals.h"
#include "ui_Buttoninterface.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/keys/MyToolButton.h"

#include <QFile>
#include <QLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

// A page with slots named like the key page's, to see which changes reach them.
class SlotRecorder : public QWidget
{
    Q_OBJECT
public:
    QStringList calls;

public slots:
    void on_DPI_6_clicked() { calls << QStringLiteral("DPI_6()"); }
    void on_DPI_6_clicked(bool checked) { calls << QStringLiteral("DPI_6(%1)").arg(checked); }
    void on_DPI_8_clicked() { calls << QStringLiteral("DPI_8()"); }
    void on_stackedWidget_currentChanged(int arg1) { calls << QStringLiteral("stackedWidget %1").arg(arg1); }
    void on_stackedWidget_2_currentChanged(int arg1)
    {
        calls << QStringLiteral("stackedWidget_2 %1").arg(arg1);
    }
};

namespace
{
QStringList names(const QList<QWidget *> &widgets)
{
    QStringList result;
    for (QWidget *w : widgets)
        result << w->objectName();
    return result;
}

QStringList stackPages(QStackedWidget *stack)
{
    QStringList result;
    for (int i = 0; i < stack->count(); ++i)
        result << stack->widget(i)->objectName();
    return result;
}

// The widgets of a layout in layout order.
QList<QWidget *> layoutWidgets(QLayout *layout)
{
    QList<QWidget *> result;
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget *w = layout->itemAt(i)->widget())
            result << w;
    return result;
}

// Is `upper` drawn above `lower`, two siblings?
bool above(QWidget *upper, QWidget *lower)
{
    const QObjectList &siblings = upper->parentWidget()->children();
    return siblings.indexOf(upper) > siblings.indexOf(lower);
}
} // namespace

class TestButtoninterfaceForm : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetGlobals(); }

    void pageName_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unnamed page") << QString() << "Buttoninterface";
        QTest::newRow("named page") << "KeyPage"
                                    << "KeyPage";
    }

    void pageName()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QWidget page;
        page.setObjectName(given);
        Ui::Buttoninterface form;
        form.setupUi(&page);
        QCOMPARE(page.objectName(), expected);
    }

    // The stacks start on the category list and the debounce page without telling the
    // page; every later switch reaches its slot.
    void stackSwitchesInsideSetupReachNoSlot()
    {
        SlotRecorder page;
        Ui::Buttoninterface form;
        form.setupUi(&page);

        QCOMPARE(page.calls, QStringList());
        QCOMPARE(form.stackedWidget->currentWidget(), form.page_2);
        QCOMPARE(form.stackedWidget_2->currentWidget(), form.page_9);

        form.stackedWidget->setCurrentWidget(form.page);
        form.stackedWidget_2->setCurrentWidget(form.page_3);
        form.stackedWidget_2->setCurrentWidget(form.page_9);
        QCOMPARE(page.calls, QStringList({ "stackedWidget 0", "stackedWidget_2 0", "stackedWidget_2 4" }));
    }

    // The two entries that answer on the press reach every slot named after them: a press
    // with checked false, a double click with checked true.
    void pressEntriesReachTheirSlots()
    {
        SlotRecorder page;
        Ui::Buttoninterface form;
        form.setupUi(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QTest::mousePress(form.DPI_6, Qt::LeftButton);
        page.calls.sort();
        QCOMPARE(page.calls, QStringList({ "DPI_6()", "DPI_6(0)" }));
        QTest::mouseRelease(form.DPI_6, Qt::LeftButton);
        page.calls.clear();
        QTest::mouseDClick(form.DPI_6, Qt::LeftButton);
        page.calls.sort();
        QCOMPARE(page.calls, QStringList({ "DPI_6()", "DPI_6(1)" }));
        QVERIFY(form.DPI_6->isChecked());

        page.calls.clear();
        QTest::mouseClick(form.DPI_8, Qt::LeftButton);
        QTest::mouseDClick(form.DPI_8, Qt::LeftButton);
        QTest::mouseClick(form.DPI_8, Qt::RightButton);
        QCOMPARE(page.calls, QStringList({ "DPI_8()", "DPI_8()" }));
    }

    // Page order of both stacks and entry order of every list, which the panel's
    // navigation and assignment code rely on.
    void panelTree()
    {
        QWidget page;
        Ui::Buttoninterface form;
        form.setupUi(&page);

        QCOMPARE(stackPages(form.stackedWidget), QStringList({ "page", "page_2" }));
        QCOMPARE(stackPages(form.stackedWidget_2),
            QStringList({ "page_3", "page_5", "page_6", "page_8", "page_9", "page_4", "page_7", "page_10" }));

        const QList<QWidget *> categories = layoutWidgets(form.verticalLayout_9);
        QCOMPARE(names(categories),
            QStringList(
                { "LeftKey_3", "RightKey_3", "MidKey", "BackKey_2", "ForWardKey", "DPI_2", "DPI_3", "DPI_6",
                    "DPI_8", "DPI_5", "DPI_13", "DPI_11", "DPI_4", "DPI_9", "DPI_7", "DPI_12", "DPI_10" }));
        QStringList pressEntries;
        for (QWidget *entry : categories)
            if (qobject_cast<MyToolButton *>(entry))
                pressEntries << entry->objectName();
        QCOMPARE(pressEntries, QStringList({ "DPI_6", "DPI_8" }));

        QCOMPARE(names(layoutWidgets(form.verticalLayout_4)),
            QStringList({ "Player", "StartPause_2", "BackMusic_2", "TopMusic_2", "Mute", "VolumeUp",
                "VolumeDown", "VolumeDown_4", "VolumeDown_5", "VolumeDown_6", "VolumeDown_3", "VolumeDown_8",
                "VolumeDown_9", "VolumeDown_7", "VolumeDown_10", "VolumeDown_12", "VolumeDown_13",
                "VolumeDown_11" }));
        QCOMPARE(names(layoutWidgets(form.verticalLayout_10)),
            QStringList({ "VolumeUp_4", "VolumeUp_5", "VolumeUp_6", "VolumeUp_7" }));
        QStringList lockTexts;
        for (QWidget *entry : layoutWidgets(form.verticalLayout_12))
            lockTexts << qobject_cast<QAbstractButton *>(entry)->text();
        QCOMPARE(lockTexts,
            QStringList(
                { "100", "200", "300", "400", "500", "600", "700", "800", "900", "1000", "1100", "1200" }));
        QCOMPARE(names(layoutWidgets(form.verticalLayout_12)).first(), QStringLiteral("VolumeUp_11"));
        QCOMPARE(names(layoutWidgets(form.verticalLayout_5)), QStringList({ "VolumeUp_2", "VolumeDown_2" }));
        QCOMPARE(names(layoutWidgets(form.verticalLayout_11)),
            QStringList({ "VolumeUp_8", "VolumeUp_9", "VolumeUp_10" }));
        QCOMPARE(
            names(layoutWidgets(form.verticalLayout_7)), QStringList({ "VolumeUp_14", "VolumeDown_14" }));
        QCOMPARE(form.DebunceButton->parentWidget(), form.groupBox_2);
        QCOMPARE(form.groupBox_2->parentWidget(), form.page_9);

        // No entry takes the keyboard focus and none starts checked.
        for (QAbstractButton *button : page.findChildren<QAbstractButton *>()) {
            QVERIFY2(button->focusPolicy() == Qt::NoFocus, qPrintable(button->objectName()));
            QVERIFY2(!button->isChecked(), qPrintable(button->objectName()));
        }
    }

    // A constructed page: six keys and hotspots, no profile switch or light entries, the
    // panel closed under the key list with the debounce time showing beside it.
    void constructedPage()
    {
        Buttoninterface page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto child = [&](const char *name) { return page.findChild<QWidget *>(QLatin1String(name)); };

        const QStringList rows { "FireKey", "RightKey", "BackKey", "StartPause", "TopMusic", "BackMusic",
            "Button7", "Button8", "Button9", "Button10", "Button11", "Button12" };
        for (int i = 0; i < 12; ++i) {
            const bool shown = i < 6;
            QCOMPARE(child(qPrintable(rows[i]))->isVisible(), shown);
            QCOMPARE(child(qPrintable(QStringLiteral("Number%1").arg(i + 1)))->isVisible(), shown);
        }
        for (const char *label : { "label_16", "label_17", "label_18", "label_19", "label_20", "label_21" })
            QVERIFY(!child(label)->isVisible());

        QWidget *keyList = child("scrollArea_11");
        auto *panel = page.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        auto *subPages = page.findChild<QStackedWidget *>(QStringLiteral("stackedWidget_2"));
        QCOMPARE(panel->currentWidget(), child("page"));
        QCOMPARE(subPages->currentWidget(), child("page_9"));
        QVERIFY(child("DebunceButton")->isVisible());
        QVERIFY(above(keyList, panel));
        // The key list is wider than its viewport yet has no horizontal bar.
        QVERIFY(child("scrollAreaWidgetContents_11")->width() > keyList->width());
        QVERIFY(!static_cast<QAbstractScrollArea *>(keyList)->horizontalScrollBar()->isVisible());

        // Opening the panel lifts it above the key list; closing puts the list back on top.
        panel->setCurrentWidget(child("page_2"));
        QVERIFY(above(panel, keyList));
        WAIT_VERIFY(child("LeftKey_3")->isVisible());
        QVERIFY(!child("DPI_3")->isVisible());
        QVERIFY(!child("DPI_9")->isVisible());
        // The hidden entries leave no gap: the shown ones follow at one pitch.
        QList<int> tops;
        for (QWidget *entry : layoutWidgets(page.findChild<QLayout *>(QStringLiteral("verticalLayout_9"))))
            if (entry->isVisible())
                tops << entry->y();
        QCOMPARE(tops.size(), 15);
        for (int i = 2; i < tops.size(); ++i)
            QCOMPARE(tops[i] - tops[i - 1], tops[1] - tops[0]);
        panel->setCurrentWidget(child("page"));
        QVERIFY(above(keyList, panel));

        // The panel's background picture is one the build drew.
        const QRegularExpressionMatch url
            = QRegularExpression(QStringLiteral("url\\(([^)]+)\\)")).match(panel->styleSheet());
        QVERIFY(url.hasMatch());
        QVERIFY2(QFile::exists(url.captured(1)), qPrintable(url.captured(1)));
    }
};

QTEST_MAIN(TestButtoninterfaceForm)
#include "tst_buttoninterfaceform.moc"
