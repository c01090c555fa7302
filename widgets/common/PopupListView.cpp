#include "widgets/common/PopupListView.h"

PopupListView::PopupListView(QWidget *parent)
    : QListView(parent)
{
}

void PopupListView::doItemsLayout()
{
    if (isVisible() || ownerVisible()) {
        QListView::doItemsLayout();
        return;
    }
    // Left pending: the view lays out on its show, or when the box measures it to
    // open it.
    scheduleDelayedItemsLayout();
}

bool PopupListView::ownerVisible() const
{
    // In its pop-up window the view belongs to the box the window was made for;
    // before that, to whatever holds it.
    const QWidget *popup = window();
    const QWidget *owner = popup->windowType() == Qt::Popup ? popup->parentWidget() : parentWidget();
    return !owner || owner->isVisible();
}
