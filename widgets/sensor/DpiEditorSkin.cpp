/*
 * Composes the style sheets of the DPI stage editor from fixed text, the given picture folder and
 * colours from Config.ini. The apply function sets its sheets directly on the widgets of the form,
 * while the two stage functions only return a string for the caller to set on a stage button. No
 * state is kept, so a changed folder or colour shows only after the sheets are built and set
 * again.
 */
#include "widgets/sensor/DpiEditorSkin.h"
#include "ui_SensorDPI.h"

#include "core/settings/ConfigIni.h"

using ConfigTable::SkinColor;

namespace DpiEditorSkin
{
// The form must have been set up already, as its widgets are used straight away. The folder has to
// end in a slash, because file names such as Level.png are joined directly to it.
void apply(Ui::SensorDPI *ui, const QString &pictureDir)
{
    const QString labelColor = ConfigTable::colorTriple(SkinColor::Label);
    ui->label->setStyleSheet(QStringLiteral("QLabel{color: rgb(") + labelColor + QStringLiteral(";);}"));
    // The # selectors in this function match by object name, so renaming such a widget in the form
    // means changing the text here as well.
    ui->label_8->setStyleSheet(
        QStringLiteral("#label_8{border:0px;background-position:center;background-repeat:"
                       "no-repeat;background-image: url(")
        + pictureDir
        + QStringLiteral("Level.png);}#label_8:hover{border:0px;background-position:center;"
                         "background-repeat:no-repeat;background-image: url(")
        + pictureDir + QStringLiteral("LevelHover.png);}"));
    ui->horizontalSliderC->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { border-radius: 2px;  height: 5px;background:#ffffff}"
                       "QSlider:handle:horizontal{ border-radius: 2px;width:  6px;height: 18px;  margin-top: "
                       "-9px;margin-left: 0px; margin-bottom: -9px;margin-right: 0px; border-image: url(")
        + pictureDir
        + QStringLiteral(
            "HuaKuai.png);} QSlider:sub-page:horizontal{border-radius: 2px;background-color: rgb(")
        + ConfigTable::colorTriple(SkinColor::Slider)
        + QStringLiteral(
            ";);}QSlider:add-page:horizontal{border-radius: 2px;background-color: rgb(255, 255, 255);}"));
    const QString spinColor = ConfigTable::colorTriple(SkinColor::LineEditSecond);
    ui->spinBoxA->setStyleSheet(QStringLiteral("QSpinBox{background-color: transparent;color: rgb(")
        + spinColor
        + QStringLiteral(
            ";);border: 1px  solid gray;}QSpinBox:hover{background-color: transparent;color: rgb(")
        + spinColor + QStringLiteral(";);border: 1px  solid gray;}"));
    ui->ReduceLevelA->setStyleSheet(QStringLiteral("#ReduceLevelA{background-image: url(") + pictureDir
        + QStringLiteral("Reduce.png);border:0px;background-position:center;background-repeat:no-repeat;}"));
    ui->AddLevelA->setStyleSheet(QStringLiteral("#AddLevelA{background-image: url(") + pictureDir
        + QStringLiteral("Add.png);border:0px;background-position:center;background-repeat:no-repeat;}"));
}

// Differs from stageSheet in two ways: the picture is fixed to MinA.png and the corners are not
// rounded.
QString builtStageSheet(const QString &pictureDir, const QString &buttonColor)
{
    return QStringLiteral(
               "QToolButton{border:0px;background-position:center;background-repeat:no-repeat;color: rgb(")
        + buttonColor + QStringLiteral(";);background-image: url(") + pictureDir + QStringLiteral("MinA.png);}");
}

// The caller shows the selection through the picture name alone: a button that loses it needs a
// new sheet with the plain picture, as nothing here resets the others.
QString stageSheet(const QString &pictureDir, const QString &buttonColor, const QString &picture)
{
    return QStringLiteral(
               "QToolButton{border:0px;border-radius:3px;background-position:center;background-repeat:"
               "no-repeat;color: rgb(")
        + buttonColor + QStringLiteral(";);background-image: url(") + pictureDir + picture
        + QStringLiteral(");}");
}
} // namespace DpiEditorSkin
