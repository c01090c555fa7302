#include "ComboChoice.h"
#include "WaitUntil.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

static void choose(QComboBox *box, int index)
{
    box->showPopup();
    QAbstractItemView *view = box->view();
    WAIT_VERIFY2_WITH_TIMEOUT(view->isVisible(), "the list did not open", 2000);
    const QModelIndex item = view->model()->index(index, 0);
    view->scrollTo(item);
    const QPoint at = view->visualRect(item).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    WAIT_VERIFY2_WITH_TIMEOUT(!view->isVisible(), "the list did not close after the click", 2000);
}

bool chooseComboItem(QComboBox *box, int index)
{
    choose(box, index);
    return !QTest::currentTestFailed();
}
