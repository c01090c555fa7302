#include "ComboChoice.h"
#include "WaitUntil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace
{
// How often the list is opened again after it closed without the click taking.
const int Tries = 5;

// One click on the item of the list opened; false (with the test failed) when the list
// does not open or close.
bool clickItem(QComboBox *box, int index)
{
    box->showPopup();
    QAbstractItemView *view = box->view();
    const bool opened = WaitUntil::holds([view] { return view->isVisible(); }, 2000);
    if (!QTest::qVerify(opened, "view->isVisible()", "the list did not open", __FILE__, __LINE__))
        return false;
    const QModelIndex item = view->model()->index(index, 0);
    view->scrollTo(item);
    const QPoint at = view->visualRect(item).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    const bool closed = WaitUntil::holds([view] { return !view->isVisible(); }, 2000);
    return QTest::qVerify(closed, "!view->isVisible()", "the list did not close after the click", __FILE__, __LINE__);
}

// Nothing modal over the combo's window (a wait notice has closed), and the combo takes
// clicks again.
bool comboFree(const QPointer<QComboBox> &box)
{
    if (!box)
        return false;
    QWidget *modal = QApplication::activeModalWidget();
    return (!modal || modal == box->window()) && box->isVisible() && box->isEnabled();
}
} // namespace

bool chooseComboItem(QComboBox *box, int index)
{
    const QPointer<QComboBox> guarded(box);
    // The combo says so when a click on an item of its list took, also for the item
    // already current; a list closed under the click (by a window over it) says nothing.
    // Its index is the one current once the choice was made, which is not the one chosen
    // where the program refuses the choice and puts the index before back; with no item
    // to put back it says nothing, but the index did become the one chosen.
    QSignalSpy activated(box, QOverload<int>::of(&QComboBox::activated));
    QSignalSpy changed(box, QOverload<int>::of(&QComboBox::currentIndexChanged));
    for (int tries = 1; tries <= Tries; ++tries) {
        const int activatedBefore = activated.count();
        const int changedBefore = changed.count();
        if (!clickItem(box, index))
            return false;
        if (activated.count() > activatedBefore)
            return true;
        for (int i = changedBefore; i < changed.count(); ++i)
            if (changed.at(i).value(0).toInt() == index)
                return true;
        if (!guarded)
            break;
        const bool free = WaitUntil::holds([&guarded] { return comboFree(guarded); }, 15000);
        if (!QTest::qVerify(free, "comboFree(box)",
                qPrintable(QStringLiteral("item %1: the list closed without the click taking, and the combo "
                                          "stayed covered or disabled")
                               .arg(index)),
                __FILE__, __LINE__))
            return false;
    }
    QTest::qVerify(false, "activated(index)",
        qPrintable(QStringLiteral("item %1: the click never took (%2 tries, the list closed each time without it)")
                       .arg(index)
                       .arg(Tries)),
        __FILE__, __LINE__);
    return false;
}
