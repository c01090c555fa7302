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
    // Opening the device reads its whole image: under a sanitizer on a busy machine that
    // has taken longer than the default five seconds.
    QTRY_VERIFY2_WITH_TIMEOUT(
        butler->seen.contains("UpDataParam"), "the tile click never opened the device", 20000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
}
