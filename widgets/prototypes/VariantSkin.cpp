/*
 * Builds style sheet strings by joining fixed rules with picture paths and colours from
 * ConfigTable. The colours are read on every call, so a widget shows a changed colour only when
 * its sheet is built and set again. File names are appended straight to the directory argument,
 * which therefore has to end in a slash, as the results of sensorDir and screenInfoDir do.
 */
#include "widgets/prototypes/VariantSkin.h"

#include "core/settings/ConfigIni.h"
#include "core/settings/PictureFile.h"
#include "widgets/common/ComboBoxSkin.h"

#include <QComboBox>

using ConfigTable::SkinColor;

namespace VariantSkin
{
QString sensorDir()
{
    return PictureFile::skinFolder() + QStringLiteral("/Sensor/");
}

QString screenInfoDir()
{
    return PictureFile::skinFolder() + QStringLiteral("/ScreeInfo/");
}

QString labelSheet()
{
    return QStringLiteral("QLabel{color: rgb(") + ConfigTable::colorTriple(SkinColor::Label)
        + QStringLiteral(";);}");
}

QString checkBoxSheet(const QString &dir)
{
    return QStringLiteral("QCheckBox{color: rgb(") + ConfigTable::colorTriple(SkinColor::Label)
        + QStringLiteral(";);}QCheckBox:indicator::checked {image: url(") + dir
        + QStringLiteral("LODCheck.png);}QCheckBox::indicator::unchecked {image: url(") + dir
        + QStringLiteral("LOD.png);}");
}

QString sliderSheet(const QString &dir, const QString &handle, int margin)
{
    const QString m = QString::number(margin);
    // The negative top and bottom margins let the 18 pixel handle stand out above and below the 5
    // pixel groove. The part before the handle (sub-page) takes the skin colour, the part after it
    // stays white.
    return QStringLiteral("QSlider::groove:horizontal { border-radius: 2px;  height: 5px;background:#ffffff}"
                          "QSlider:handle:horizontal{ border-radius: 2px;width:  6px;height: 18px;  "
                          "margin-top: -9px;margin-left: ")
        + m + QStringLiteral("px; margin-bottom: -9px;margin-right: ") + m
        + QStringLiteral("px; border-image: url(") + dir + handle
        + QStringLiteral(");} QSlider:sub-page:horizontal{border-radius: 2px;background-color: rgb(")
        + ConfigTable::colorTriple(SkinColor::Slider)
        + QStringLiteral(
            ";);}QSlider:add-page:horizontal{border-radius: 2px;background-color: rgb(255, 255, 255);}");
}

QString numberBoxSheet()
{
    const QString colour = ConfigTable::colorTriple(SkinColor::LineEditSecond);
    // The hover rule repeats the normal look, so the box does not change under the mouse and seems
    // passive.
    return QStringLiteral("QSpinBox{background-color: transparent;color: rgb(") + colour
        + QStringLiteral(
            ";);border: 1px  solid gray;}QSpinBox:hover{background-color: transparent;color: rgb(")
        + colour + QStringLiteral(";);border: 1px  solid gray;}");
}

void styleComboBox(QComboBox *box, const QString &dir)
{
    ComboBoxSkin::apply(box, dir, ComboBoxSkin::Disabled::Unstyled);
    box->setMaxVisibleItems(5);
}

QString closeButtonSheet(const QString &dir)
{
    // Hover and pressed replace only the picture. A pressed button is usually hovered too, and of
    // two equally specific rules the later one wins, so pressed has to come last.
    return QStringLiteral("QToolButton{border:0px;background-image: url(") + dir
        + QStringLiteral("CloseButton.png);background-position:center;background-repeat:no-repeat;}"
                         "QToolButton:hover{background-image: url(")
        + dir + QStringLiteral("CloseHover.png);}QToolButton:pressed{background-image: url(") + dir
        + QStringLiteral("CloseClick.png);}");
}
} // namespace VariantSkin

QString VariantSkin::thinSliderSheet(const QString &dir)
{
    // The same scheme as sliderSheet with a 2 pixel groove: margins of -20 pixels let the narrow
    // handle reach far beyond it, and the side margins are fixed at 0.
    return QStringLiteral(
               "QSlider:groove:horizontal{height:2px;left: 0px;right: 0px;border:0px;"
               "border-radius:6px;background:rgba(0,0,0,50);}QSlider:handle:horizontal{ width:  5px;"
               "height: 50px;  margin-top: -20px;margin-left: 0px; margin-bottom: -20px;"
               "margin-right: 0px; border-image: url(")
        + dir + QStringLiteral("HuaKuai.png);} QSlider:sub-page:horizontal{background-color: rgb(")
        + ConfigTable::colorTriple(SkinColor::Slider)
        + QStringLiteral(";);}QSlider:add-page:horizontal{background-color: rgb(255, 255, 255);}");
}
