/*
 * Builds Qt style sheets for combo boxes, their open lists and context menus from the colour
 * triples of ConfigTable, and puts them on widgets. Colours are asked for again on each call and
 * nothing is kept here, so a changed colour shows only once a sheet is built and set anew.
 * Applying the skin sets the box's own sheet, then hands the box a fresh list view that carries
 * the popup sheet.
 */
#include "widgets/common/ComboBoxSkin.h"

#include "core/settings/ConfigIni.h"
#include "widgets/common/PopupListView.h"

#include <QComboBox>

QString ComboBoxSkin::styleSheet(const QString &pictureFolder, Disabled disabled)
{
    // Each triple is pasted between the brackets of rgb(), so it has to be text of the form "128,
    // 134, 146".
    const QString text = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboText);
    const QString back = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboBackground);
    const QString select = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboSelect);
    // File names are appended as they stand: "skin/" gives "skin/Menu.png", while "skin" would
    // give "skinMenu.png".
    const QString &p = pictureFolder;
    // combobox-popup: 0 opens the list as a list below the box, which keeps to the box's
    // maxVisibleItems; the style's own pop-up would show every item at once.
    return QStringLiteral("QComboBox{combobox-popup: 0; border: 1px solid gray; color: rgb(") + text
        + QStringLiteral("); border-image: url(") + p + QStringLiteral("ComboboxBack.png")
        + QStringLiteral(");}QComboBox::drop-down:button{border-radius:5px; background:rgb(") + back
        + QStringLiteral(");} QComboBox::down-arrow{image: url(") + p + QStringLiteral("Menu.png")
        + QStringLiteral("); right: 8px; }QComboBox::down-arrow:on{ image: url(") + p
        + QStringLiteral("MenuClicked.png")
        + QStringLiteral(");}QComboBox QAbstractItemView::item{height:25px;}QComboBox QAbstractItemView "
                         "{outline: 0px solid gray; border: 1px  solid gray;color: rgb(")
        + text + QStringLiteral("); border-image: url(") + p + QStringLiteral("ComboboxTextBack.png")
        + QStringLiteral(");selection-background-color: rgb(") + select
        + (disabled == Disabled::Dimmed ? QStringLiteral("); }QComboBox:disabled{color: rgb(128, 134, 146);}")
                                           : QStringLiteral("); }"));
}

QString ComboBoxSkin::popupStyleSheet()
{
    const QString select = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboSelect);
    // Selected and hovered rows share one colour, so the row under the pointer looks like the
    // chosen one.
    return QStringLiteral("QListView::item:selected{background-color: rgb(") + select
        + QStringLiteral(");}QListView::item:hover{background-color: rgb(") + select + QStringLiteral(");}");
}

QString ComboBoxSkin::menuStyleSheet()
{
    const QString text = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboText);
    const QString back = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboBackground);
    const QString select = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboSelect);
    // The arg() with three strings fills %1 to %3 in one pass, so a percent sign in a value is not
    // taken for a marker.
    return QStringLiteral("QMenu{background-color: rgb(%1); color: rgb(%2); border: 1px solid gray;}"
                          "QMenu::item{padding: 4px 20px;}"
                          "QMenu::item:selected{background-color: rgb(%3);}")
        .arg(back, text, select);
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
