#include "OneTile.h"

#include "ModalButler.h"

#include "core/hub/PostMsg.h"
#include "widgets/shell/DialogChange.h"
#include "widgets/shell/DialogMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

void startWithOneTile(DialogMain **top)
{
    PostMsg::ClearFailedConnections();
    *top = new DialogMain(nullptr);
    QCOMPARE(PostMsg::FailedConnections(), QStringList());
    (*top)->show();
    QVERIFY(QTest::qWaitForWindowExposed(*top));
    QTRY_COMPARE(tileButtons.size(), 1);
}

void clickTheOneTile(DialogMain *top, const ModalButler *butler)
{
    QTest::mouseClick(top->findChild<QAbstractButton *>("btn0"), Qt::LeftButton);
    QTRY_VERIFY(butler->seen.contains("UpDataParam"));
    QTRY_VERIFY(!QApplication::activeModalWidget());
}
