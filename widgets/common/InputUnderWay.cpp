#include "widgets/common/InputUnderWay.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QWidget>

void endInputUnderWay(QWidget *page)
{
    for (QComboBox *list : page->findChildren<QComboBox *>())
        list->hidePopup();
    // A button no longer down ignores the release still to come.
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        if (button->isDown())
            button->setDown(false);
    }
}
