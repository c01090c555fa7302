/*
 * Builds the style sheets of the settings page from the skin's colours and a picture folder. apply
 * dresses the whole form and sets its starting look, while the two button functions only return a
 * sheet, which the caller puts on a button to show its state. The picture folder must end in a
 * slash, because file names are appended to it directly.
 */
#include "widgets/firmware/SettingsPageSkin.h"
#include "ui_FormSetting.h"

#include "core/settings/ConfigIni.h"
#include "widgets/common/ComboBoxSkin.h"

void SettingsPageSkin::apply(Ui::FormSetting *ui, const QString &pictureDir, const QString &buttonColor)
{
    const QString labelColor = ConfigTable::colorTriple(ConfigTable::SkinColor::Label);
    const QString selectColor = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboSelect);
    const QString textColor = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboText);
    const QString backColor = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboBackground);
    const QString &p = pictureDir;

    const QString labelSheet = QStringLiteral("QLabel{color: rgb(%1;);}").arg(labelColor);
    for (QLabel *label : { ui->label, ui->label_2, ui->label_3, ui->label_4, ui->label_5, ui->label_6,
             ui->label_7, ui->label_8, ui->label_9, ui->label_10 })
        label->setStyleSheet(labelSheet);
    // The first placeholder is the widget class, so a QPushButton and a QToolButton can share one
    // look; a selector of the wrong class would not match the widget.
    const QString pairSheet = QStringLiteral(
        "%1{border:0px;background-position:center;background-repeat:no-repeat;color: rgb(%2;);"
        "background-image: url(%3PariButton.png);}");
    ui->pushButton_2->setStyleSheet(pairSheet.arg(QStringLiteral("QPushButton"), buttonColor, p));
    ui->Reset->setStyleSheet(pairSheet.arg(QStringLiteral("QToolButton"), buttonColor, p));
    // The second placeholder is the text alignment: pushButton is aligned left, the other two
    // right.
    const QString linkSheet = QStringLiteral(
        "QPushButton{border:none;background:transparent;color: rgb(%1;);text-align : %2;padding-right:1px;}");
    ui->pushButton->setStyleSheet(linkSheet.arg(labelColor, QStringLiteral("left")));
    ui->pushButton_3->setStyleSheet(linkSheet.arg(labelColor, QStringLiteral("right")));
    ui->pushButton_4->setStyleSheet(linkSheet.arg(labelColor, QStringLiteral("right")));
    // Each sheet selects by the button's own object name, so it applies to that title alone.
    for (QToolButton *title :
        { ui->TitleButton_2, ui->TitleButton_3, ui->TitleButton_4, ui->TitleButton_5, ui->TitleButton_8 })
        title->setStyleSheet(
            QStringLiteral("#%1{border-image: url(%2Title.png);}").arg(title->objectName(), p));
    ui->toolButton->setStyleSheet(QStringLiteral("#toolButton{border-image: url(%1Mouse.png);}").arg(p));
    // The placeholders are text colour, picture folder, drop-down background and selection colour,
    // in that order; the folder is used for several pictures. The setting combobox-popup:0 asks
    // for a plain list popup, which the limit on visible items below depends on.
    ui->comboBox->setStyleSheet(
        QStringLiteral("QComboBox{combobox-popup:0;border:1px solid gray;color: rgb(%1);border-image: "
                       "url(%2ComboboxBack.png);}"
                       "QComboBox:disabled{color: rgb(63, 63, 63);}"
                       "QComboBox::drop-down{border-radius:5px;background: rgb(%3);}"
                       "QComboBox::down-arrow{image: url(%2Menu.png);right:8px;}"
                       "QComboBox::down-arrow:on{image: url(%2MenuClicked.png);}"
                       "QComboBox QAbstractItemView::item{height:25px;}"
                       "QComboBox QAbstractItemView{outline:0px;border:1px solid gray;color: rgb(%1);"
                       "border-image: url(%2ComboboxTextBack.png);selection-background-color: rgb(%4);}")
            .arg(textColor, p, backColor, selectColor));
    ui->checkBox->setStyleSheet(
        QStringLiteral("#checkBox{color: rgb(255, 255, 255);}"
                       "#checkBox::indicator:unchecked{image: url(%1CheckBox.png);}"
                       "#checkBox::indicator:checked{image: url(%1CheckBoxChecked.png);}")
            .arg(p));
    const QString markSheet
        = QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                         "color: rgb(255,106,0);background-image: url(%1Picture.png);}")
              .arg(p);
    ui->toolButton_2->setStyleSheet(markSheet);
    ui->toolButton_3->setStyleSheet(markSheet);
    // Both marks are hidden on every call, so a caller that applies the skin again has to show the
    // marks that are still due afterwards.
    ui->toolButton_2->hide();
    ui->toolButton_3->hide();

    ui->scrollArea->setFrameShape(QFrame::NoFrame);
    // Without a selector the rule also reaches the child widgets, except where their own sheets
    // set these properties.
    ui->scrollAreaWidgetContents->setStyleSheet(QStringLiteral("background-color:transparent;border:none;"));

    ComboBoxSkin::setPopupList(ui->comboBox, ComboBoxSkin::popupStyleSheet());
    // A longer list scrolls after five entries.
    ui->comboBox->setMaxVisibleItems(5);
}

// The picture is drawn centred at its own size and changes under the pointer.
QString SettingsPageSkin::waitingButtonSheet(const QString &buttonColor, const QString &pictureDir)
{
    return QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                          "color: rgb(%1;);background-image: url(%2WaitUpdate.png);}"
                          "QToolButton::hover{background-image: url(%2WaitUpdateHover.png);}")
        .arg(buttonColor, pictureDir);
}

// Uses border-image, which is stretched to the button's size, and has no hover rule, so the look
// stays the same under the pointer.
QString SettingsPageSkin::upToDateButtonSheet(const QString &buttonColor, const QString &pictureDir)
{
    return QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                          "color: rgb(%1;);border-image: url(%2Confirm.png);}")
        .arg(buttonColor, pictureDir);
}
