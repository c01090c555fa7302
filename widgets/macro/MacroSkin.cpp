/*
 * Builds the macro page's style sheets as strings and sets them on the widgets of its form. Three
 * helpers each build the sheet for one kind of widget, and apply() fills them with the picture
 * folder and the configured colours, then hands them out. Picture names are joined straight onto
 * the folder, so the folder string must end with its separator.
 */
#include "widgets/macro/MacroSkin.h"
#include "ui_Macro.h"

#include "core/settings/ConfigIni.h"
#include "widgets/common/ComboBoxSkin.h"

using ConfigTable::SkinColor;

namespace
{
// `name` becomes the # selector, which Qt matches against the widget's object name, so it must
// equal that name or the list rules match nothing. The scroll bar rules carry no name and reach
// the bars inside the list that gets the sheet.
QString listSheet(const QString &name, const QString &d)
{
    // The selected rule is repeated for !active so that the row stays red when the window loses
    // focus. Both gradient stops are equal, which gives a flat fill. In the 20px wide bar the
    // handle's side margins of 6px and 4px leave it 10px wide, and its minimum height keeps it
    // easy to grab in a long list.
    return QStringLiteral("#") + name
        + QStringLiteral("{background:transparent;color:rgb(255, 255, 255);outline:0px;}#") + name
        + QStringLiteral("::item:selected,#") + name
        + QStringLiteral("::item:selected:!active{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                         "stop:0 #e30413,stop:1 #e30413);color:rgb(255, 255, 255);}#")
        + name
        + QStringLiteral(
            "::item:hover{background:transparent;}"
            "QScrollBar:vertical{width:20px;margin:22px 0px 22px 0px;background:rgb(30,30,30);}"
            "QScrollBar::handle:vertical{background:rgb(117, 117, 117);border-radius:3px;"
            "min-height:30px;margin:2px 4px 2px 6px;}"
            "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:rgb(30,30,30);}"
            "QScrollBar::add-line:vertical{height:25px;background:rgb(30,30,30);"
            "subcontrol-position:bottom;subcontrol-origin:margin;}"
            "QScrollBar::sub-line:vertical{height:25px;background:rgb(30,30,30);"
            "subcontrol-position:top;subcontrol-origin:margin;}"
            "QScrollBar::up-arrow:vertical{image:url(")
        + d
        + QStringLiteral("Up.png);width:15px;height:15px;margin:1px 2px 1px 4px;}"
                         "QScrollBar::down-arrow:vertical{image:url(")
        + d + QStringLiteral("Down.png);width:15px;height:15px;margin:1px 2px 1px 4px;}");
}

// Gives a tool button its normal, hover and pressed pictures: a folder "p/" yields p/Button.png,
// p/ButtonHover.png and p/ButtonClick.png.
QString toolButtonSheet(const QString &d, const QString &color)
{
    return QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                          "color: rgb(")
        + color + QStringLiteral(";);background-image: url(") + d
        + QStringLiteral("Button.png);}QToolButton:hover{background-image: url(") + d
        + QStringLiteral("ButtonHover.png); }QToolButton:pressed{background-image: url(") + d
        + QStringLiteral("ButtonClick.png); }");
}

// `picture` is the stem of both file names: "Stop" yields Stop.png and StopHover.png. There is no
// pressed rule, so a press under the pointer keeps the hover picture.
QString recordButtonSheet(const QString &d, const QString &color, const QString &picture)
{
    return QStringLiteral("QPushButton{border:0px;background-position:center;background-repeat:no-repeat;"
                          "color: rgb(")
        + color + QStringLiteral(";);background-image: url(") + d + picture
        + QStringLiteral(".png);}QPushButton:hover{background-image: url(") + d + picture
        + QStringLiteral("Hover.png); }");
}

} // namespace

namespace MacroSkin
{
void apply(Ui::Macro *ui, const QString &pictureDir)
{
    const QString &d = pictureDir;
    // The names passed here repeat the object names that setupUi gives the two lists; renaming a
    // list in the form means changing its string too.
    ui->listWidgetHong->setStyleSheet(listSheet(QStringLiteral("listWidgetHong"), d));
    ui->listWidgetKey->setStyleSheet(listSheet(QStringLiteral("listWidgetKey"), d));
    ComboBoxSkin::apply(ui->ChooseEvent, d, ComboBoxSkin::Disabled::Unstyled);
    const QString buttonColor = ConfigTable::colorTriple(SkinColor::Button);
    // One sheet for both states: the button turns grey through its disabled state, so
    // each edit and each save only enables or disables it instead of restyling it.
    ui->Save->setStyleSheet(toolButtonSheet(d, buttonColor)
        + QStringLiteral("QToolButton:disabled{color: rgb(127,127,127);background-image: url(") + d
        + QStringLiteral("Button.png);}"));
    const QString label = ConfigTable::colorTriple(SkinColor::Label);
    const QString labelSheet = QStringLiteral("QLabel{color: rgb(") + label + QStringLiteral(";);}");
    for (QLabel *l : { ui->label, ui->label_2, ui->label_3, ui->AutoInsertDelayLabel, ui->ReUntilLabel,
             ui->ReUntilClickLabel, ui->ReUntilLooseLabel })
        l->setStyleSheet(labelSheet);
    const QString boxSheet = QStringLiteral("QCheckBox{color: rgb(") + label
        + QStringLiteral(";);}QCheckBox:indicator::checked {image: url(") + d
        + QStringLiteral("CheckBoxCheck.png);}QCheckBox::indicator::unchecked {image: url(") + d
        + QStringLiteral("CheckBox.png);}");
    for (QCheckBox *box : { ui->AutoInsertDelay, ui->DefaultDelay, ui->ReUntilLoose, ui->ReUntilClick,
             ui->ReUntil, ui->ReNumber })
        box->setStyleSheet(boxSheet);
    // Save is left out of this loop: setStyleSheet replaces the whole sheet, so it would lose its
    // disabled rule.
    for (QToolButton *button : { ui->NewHong, ui->DeleteHong, ui->Amend, ui->DeleteKey })
        button->setStyleSheet(toolButtonSheet(d, buttonColor));
    ui->StopRecord->setStyleSheet(recordButtonSheet(d, buttonColor, QStringLiteral("Stop")));
    ui->StartRecord->setStyleSheet(recordButtonSheet(d, buttonColor, QStringLiteral("Record")));
    const QString spinSheet = QStringLiteral("QSpinBox{background-color: rgb(63, 63, 63);color: rgb(")
        + ConfigTable::colorTriple(SkinColor::LineEditSecond) + QStringLiteral(";);border: none;}");
    ui->DelayTime->setStyleSheet(spinSheet);
    ui->NumberEdit->setStyleSheet(spinSheet);
}
} // namespace MacroSkin
