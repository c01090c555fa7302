/*
 * Lifts exclusivity for the loop; a group that was not exclusive leaves exclusive.
 */
#include "widgets/common/ButtonGroups.h"

#include <QAbstractButton>
#include <QButtonGroup>

void uncheckAll(QButtonGroup *group)
{
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}
