#pragma once

#include <QString>

class QComboBox;

// The skin of the drop-down lists that most pages share: pictures from the page's own
// picture folder, colours from Config.ini [Option] ComboxTextColor, ComboxBackGroundColor
// and ComboxSelectColor.
namespace ComboBoxSkin
{
enum class Disabled {
    Unstyled, // the list looks the same while disabled
    Dimmed, // a disabled list shows its text dimmed, still readable on the dark box
};

// pictureFolder ends with "/".
QString styleSheet(const QString &pictureFolder, Disabled disabled);
// The selected and hovered items of the open list.
QString popupStyleSheet();
// A right-click menu in the colours of the open list: its text on its ground, the
// chosen entry in its selection colour.
QString menuStyleSheet();
// Gives the box a new list view with this style for its open list; the view lays its
// items out only once it can be seen.
void setPopupList(QComboBox *box, const QString &listSheet);
// Sets the skin and gives the box a new list view with the popup style.
void apply(QComboBox *box, const QString &pictureFolder, Disabled disabled);
} // namespace ComboBoxSkin
