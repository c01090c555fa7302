/*
 * Notes the selection at each mouse press and paints the closed box in two steps: the style draws
 * the combo box itself, then the text and icon go on as a push button's label. An editable box
 * gets the combo box's own label instead.
 */
#include "widgets/common/MyConmboBox.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

MyConmboBox::MyConmboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void MyConmboBox::mousePressEvent(QMouseEvent *event)
{
    // Taken before the base class handles the press, which may already lead to another choice; -1
    // when nothing is selected.
    previousIndex = currentIndex();
    QComboBox::mousePressEvent(event);
}

void MyConmboBox::paintEvent(QPaintEvent * /*event*/)
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
        if (isEditable()) {
            style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, this);
            return;
        }
    }
    // Drawn as a button caption: the text sits centred in the field, not left-aligned.
    QStyleOptionButton button;
    // The block above has ended its painter by now: a widget takes only one active painter at a
    // time.
    button.initFrom(this);
    button.rect = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    button.text = option.currentText;
    button.icon = option.currentIcon;
    button.iconSize = option.iconSize;
    QPainter painter(this);
    style()->drawControl(QStyle::CE_PushButtonLabel, &button, &painter, this);
}
