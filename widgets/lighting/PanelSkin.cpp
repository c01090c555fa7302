/*
 * Builds the Qt style sheets the lighting panels share and holds their colour presets. Sheets are
 * put together at call time, so a change of the configured colours shows only once a panel applies
 * its sheet again. The sheet functions return strings for the caller to set, while styleModeBox
 * styles the box itself.
 */
#include "widgets/lighting/PanelSkin.h"

#include "core/settings/ConfigIni.h"
#include "widgets/common/ComboBoxSkin.h"

#include <QComboBox>

QString PanelSkin::url(const QString &folder, const QString &file)
{
    return QStringLiteral("url(\"") + folder + file + QStringLiteral("\")");
}

void PanelSkin::styleModeBox(QComboBox *box, const QString &folder)
{
    const QString text = ConfigTable::colorRgb(ConfigTable::SkinColor::ComboText);
    const QString select = ConfigTable::colorRgb(ConfigTable::SkinColor::ComboSelect);
    const QString back = ConfigTable::colorRgb(ConfigTable::SkinColor::ComboBackground);
    // One arg call fills all seven places in a single pass, so a folder name holding text such as
    // %3 is not taken for a placeholder.
    box->setStyleSheet(
        QStringLiteral("QComboBox{combobox-popup:0;border:1px solid gray;color:%1;border-image:%2;}"
                       "QComboBox::drop-down:button{border-radius:5px;background:%3;}"
                       "QComboBox::down-arrow{image:%4;right:8px;}"
                       "QComboBox::down-arrow:on{image:%5;}"
                       "QComboBox QAbstractItemView::item{height:25px;}"
                       "QComboBox QAbstractItemView{outline:0px;border:1px solid gray;color:%1;"
                       "border-image:%6;selection-background-color:%7;}")
            .arg(text, url(folder, QStringLiteral("ComboboxBack.png")), back,
                url(folder, QStringLiteral("Menu.png")), url(folder, QStringLiteral("MenuClicked.png")),
                url(folder, QStringLiteral("ComboboxTextBack.png")), select));
    ComboBoxSkin::setPopupList(box,
        QStringLiteral("QListView::item:selected,QListView::item:hover{background-color:%1;}").arg(select));
    // The limit holds because combobox-popup:0 above makes the drop-down a scrolling list; styles
    // that open a menu-like popup ignore it.
    box->setMaxVisibleItems(5);
}

QString PanelSkin::sliderSheet(const QString &folder)
{
    // The handle is 18px high on a 5px groove: the negative margins let it stand out above and
    // below. The sub-page, on the low side of the handle, takes the configured colour.
    return QStringLiteral(
        "QSlider::groove:horizontal{border-radius:2px;height:5px;background:#ffffff;}"
        "QSlider::handle:horizontal{border-radius:2px;width:6px;height:18px;margin-top:-9px;"
        "margin-left:0px;margin-bottom:-9px;margin-right:0px;border-image:%1;}"
        "QSlider::sub-page:horizontal{border-radius:2px;background-color:%2;}"
        "QSlider::add-page:horizontal{border-radius:2px;background-color:rgb(255,255,255);}")
        .arg(url(folder, QStringLiteral("HuaKuai.png")),
            ConfigTable::colorRgb(ConfigTable::SkinColor::Slider));
}

QString PanelSkin::captionSheet()
{
    // The disabled colour is fixed, not configured: a panel greys a caption by disabling its
    // label.
    return QStringLiteral("QLabel{color:%1;}QLabel:disabled{color:rgb(108,114,135);}")
        .arg(ConfigTable::colorRgb(ConfigTable::SkinColor::Label));
}

QString PanelSkin::idleTrackSheet()
{
    return QStringLiteral("QFrame{border:none;border-radius:2px;background-color:rgb(70,76,90);}");
}

QString PanelSkin::numberSheet()
{
    return QStringLiteral("QSpinBox{color:%1;background-color:transparent;border:0px;}")
        .arg(ConfigTable::colorRgb(ConfigTable::SkinColor::Label));
}

// Each row is the button letter, then red, green and blue in 0..255: F is 255, 80, 0.
const PanelSkin::Preset PanelSkin::presets[14] = {
    { 'A', 255, 0, 0 },
    { 'B', 0, 255, 255 },
    { 'C', 0, 255, 0 },
    { 'D', 255, 0, 255 },
    { 'E', 255, 255, 0 },
    { 'F', 255, 80, 0 },
    { 'G', 0, 0, 255 },
    { 'H', 227, 0, 127 },
    { 'I', 46, 166, 223 },
    { 'J', 96, 25, 133 },
    { 'K', 255, 255, 255 },
    { 'L', 139, 178, 36 },
    { 'M', 255, 155, 51 },
    { 'N', 208, 113, 173 },
};
