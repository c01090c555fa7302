/*
 * Skins a combo box in two parts: a style sheet for the box and a separate list view with its own
 * sheet for the popup. styleSheet() and popupStyleSheet() only build text from the skin colours,
 * while setPopupList() and apply() change the box, apply() doing both parts.
 */
#include "shell/ComboBoxSkin.h"

#include "settings/ConfigIni.h"
#include "shell/PopupListView.h"

#include <QComboBox>

QString ComboBoxSkin::styleSheet(const QString &pictureFolder, Disabled disabled)
{
    const QString text = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboText);
    const QString back = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboBackground);
    const QString select = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboSelect);
    // The folder is joined straight to the file names, so it must end with a slash.
    const QString &p = pictureFolder;
    // The Disabled choice changes only the tail: BlackText closes the block and adds a rule for
    // the disabled box, otherwise the block is just closed.
    return QStringLiteral("QComboBox{border: 1px solid gray; color: rgb(") + text
        + QStringLiteral("); border-image: url(") + p + QStringLiteral("ComboboxBack.png")
        + QStringLiteral(");}QComboBox::drop-down:button{border-radius:5px; background:rgb(") + back
        + QStringLiteral(");} QComboBox::down-arrow{image: url(") + p + QStringLiteral("Menu.png")
        + QStringLiteral("); right: 8px; }QComboBox::down-arrow:on{ image: url(") + p
        + QStringLiteral("MenuClicked.png")
        + QStringLiteral(");}QComboBox QAbstractItemView::item{height:25px;}QComboBox QAbstractItemView "
                         "{outline: 0px solid gray; border: 1px  solid gray;color: rgb(")
        + text + QStringLiteral("); border-image: url(") + p + QStringLiteral("ComboboxTextBack.png")
        + QStringLiteral(");selection-background-color: rgb(") + select
        + (disabled == Disabled::BlackText ? QStringLiteral("); }QComboBox:disabled{color: rgb(0, 0, 0);}")
                                           : QStringLiteral("); }"));
}

QString ComboBoxSkin::popupStyleSheet()
{
    const QString select = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboSelect);
    // Selected and hovered rows share one colour, so the highlight looks the same by mouse or
    // keyboard.
    return QStringLiteral("QListView::item:selected{background-color: rgb(") + select
        + QStringLiteral(");}QListView::item:hover{background-color: rgb(") + select + QStringLiteral(");}");
}

void ComboBoxSkin::setPopupList(QComboBox *box, const QString &listSheet)
{
    auto *view = new PopupListView;
    view->setStyleSheet(listSheet);
    box->setView(view); // the box takes the view over
}

void ComboBoxSkin::apply(QComboBox *box, const QString &pictureFolder, Disabled disabled)
{
    box->setStyleSheet(styleSheet(pictureFolder, disabled));
    setPopupList(box, popupStyleSheet());
}
