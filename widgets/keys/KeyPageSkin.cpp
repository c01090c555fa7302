/*
 * Builds Qt style sheet texts from a picture folder and a button colour and sets them on the
 * widgets of the key page's form. Everything runs in one pass through a single static function
 * that keeps nothing between calls; the texts are joined once and shared by widgets that look
 * alike. Colours come from two places: the button colour is handed in, while the colour of one
 * label is read from the configuration during the call. The form must already be set up, since its
 * widgets are used without a check.
 */
#include "widgets/keys/KeyPageSkin.h"
#include "ui_Buttoninterface.h"

#include "core/settings/ConfigIni.h"
#include "widgets/common/ComboBoxSkin.h"

namespace
{
QString rgb(const QString &triple)
{
    return QStringLiteral("rgb(") + triple + QStringLiteral(";)");
}
} // namespace

// `picturePath` is joined straight to the file names, so it must end with a separator: "skin/"
// gives "skin/Reset.png", but "skin" would give "skinReset.png". `buttonColor` holds only the
// components, such as "10,20,30", because rgb() adds the wrapping. setStyleSheet replaces a
// widget's earlier sheet, so a second call with another folder leaves no rules of the first on
// these widgets.
void KeyPageSkin::apply(Ui::Buttoninterface *ui, const QString &picturePath, const QString &buttonColor)
{
    const QString button = rgb(buttonColor);
    // A border-image without cut sizes is stretched over the whole button, so these entries may
    // differ in size and still be filled by one picture.
    const QString menuPage = QStringLiteral("QToolButton{color: ") + button
        + QStringLiteral(";border-image: url(") + picturePath
        + QStringLiteral("CMenuTitle.png);}QToolButton:checked{color: ") + button
        + QStringLiteral(";border-image: url(") + picturePath + QStringLiteral("CMenuTitleChecked.png); }");
    // With no selector, these declarations also reach the children of the widget they are set on,
    // unless a child has rules of its own.
    const QString transparent = QStringLiteral("background-color:transparent;border:none;");
    // The numbers in the two names do not match (contents 4 goes with page 9, contents 6 with page
    // 4), so a new page needs its pair looked up in the form.
    const std::pair<QWidget *, QWidget *> pages[] = { { ui->scrollAreaWidgetContents_3, ui->page_3 },
        { ui->scrollAreaWidgetContents_4, ui->page_9 }, { ui->scrollAreaWidgetContents_6, ui->page_4 },
        { ui->scrollAreaWidgetContents_8, ui->page_6 }, { ui->scrollAreaWidgetContents_9, ui->page_7 },
        { ui->scrollAreaWidgetContents_12, ui->page_10 } };
    for (const auto &page : pages) {
        page.first->setStyleSheet(transparent);
        page.second->setStyleSheet(menuPage);
    }
    // The transparent background is tied to the object name here so that it stays on the
    // container; the QToolButton and QLabel rules then style the children. Renaming the widget in
    // the form would silently drop the first rule.
    ui->scrollAreaWidgetContents_11->setStyleSheet(
        QStringLiteral(
            "#scrollAreaWidgetContents_11{background-color:transparent;border:none;}QToolButton{border:"
            "0px;background-position:center;background-repeat:no-repeat;color: ")
        + button + QStringLiteral(";background-image: url(") + picturePath
        + QStringLiteral("AMenuTitle.png);}QToolButton:checked{background-image: url(") + picturePath
        + QStringLiteral("AMenuTitleChecked.png); }QToolButton:unchecked{background-image: url(")
        + picturePath
        + QStringLiteral("AMenuTitle.png); }QLabel{color: rgb(0, 0, 0);border:0px;background-position:center;"
                         "background-repeat:no-repeat;background-image: url(")
        + picturePath + QStringLiteral("LabelNumber.png);}"));
    ui->scrollAreaWidgetContents_10->setStyleSheet(transparent);
    ui->page_8->setStyleSheet(menuPage);
    ui->scrollArea_11->setFrameShape(QFrame::NoFrame);
    ui->groupBox_4->setStyleSheet(QStringLiteral("QGroupBox{border:none;}"));
    ui->groupBox_2->setStyleSheet(QStringLiteral("QGroupBox{border:none;}"));

    ComboBoxSkin::apply(ui->ProjectChoose, picturePath, ComboBoxSkin::Disabled::Dimmed);
    // Takes the label colour from the configuration and not from `buttonColor`, so a skin change
    // has to be in ConfigTable before this runs.
    ui->label_3->setStyleSheet(QStringLiteral("QLabel{color: ")
        + rgb(ConfigTable::colorTriple(ConfigTable::SkinColor::Label)) + QStringLiteral(";}"));

    // The order of the rules matters: a pressed button is usually hovered too, and between equally
    // specific rules the later one wins, so pressed has to follow hover.
    const QString reset
        = QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:"
                         "no-repeat;color: ")
        + button + QStringLiteral(";border-image: url(") + picturePath
        + QStringLiteral("Reset.png);}QToolButton:hover{border-image: url(") + picturePath
        + QStringLiteral("ResetHover.png); }QToolButton:pressed{border-image: url(") + picturePath
        + QStringLiteral("ResetClick.png); }");
    ui->ImportData->setStyleSheet(reset);
    ui->OutputData->setStyleSheet(reset);

    // A background-image keeps its own size and is centred, so a hotspot larger than its picture
    // shows it undistorted. Pressed again comes after hover to win over it.
    const QString hotspot
        = QStringLiteral("QToolButton{color: rgb(0, 0, 0);border:0px;background-position:center;"
                         "background-repeat:no-repeat;background-image: url(")
        + picturePath + QStringLiteral("NumberOrigin.png);}QToolButton:hover{background-image: url(")
        + picturePath
        + QStringLiteral("NumberHover.png);}QToolButton:pressed{padding-left: 0px;background-image: url(")
        + picturePath + QStringLiteral("NumberClick.png);}");
    for (QWidget *spot : { ui->Number1, ui->Number2, ui->Number3, ui->Number4, ui->Number5, ui->Number6,
             ui->Number7, ui->Number8, ui->Number9, ui->Number10, ui->Number11, ui->Number12 })
        spot->setStyleSheet(hotspot);

    // Uses the same two pictures as the plain entries below, but has a sheet of its own because
    // its text is white in both states and ignores the button colour.
    ui->LeftKey_3->setStyleSheet(QStringLiteral("QToolButton{border:0px;color: rgb(255,255,255);"
                                                "background-position:center;background-repeat:no-repeat;"
                                                "background-image: url(")
        + picturePath
        + QStringLiteral(
            "BMenuTitle.png);}QToolButton:checked{color: rgb(255,255,255);background-image: url(")
        + picturePath + QStringLiteral("BMenuTitleChecked.png);}"));
    // Builds the sheet for one pair of pictures, normal and checked, so the two sets of entries
    // below differ in nothing but their file names.
    auto category = [&](const QString &picture, const QString &checkedPicture) {
        return QStringLiteral("QToolButton{border:0px;color: rgb(255,255,255);background-position:center;"
                              "background-repeat:no-repeat;background-image: url(")
            + picturePath + picture + QStringLiteral(");color: ") + button
            + QStringLiteral(";}QToolButton:checked{color: rgb(255,255,255);background-image: url(")
            + picturePath + checkedPicture + QStringLiteral(");}");
    };
    const QString plain = category(QStringLiteral("BMenuTitle.png"), QStringLiteral("BMenuTitleChecked.png"));
    for (QWidget *entry : std::initializer_list<QWidget *> { ui->RightKey_3, ui->MidKey, ui->BackKey_2,
             ui->ForWardKey, ui->DPI_2, ui->DPI_3, ui->DPI_6, ui->DPI_8, ui->DPI_5 })
        entry->setStyleSheet(plain);
    const QString pageSwitch
        = category(QStringLiteral("BMenuTitleB.png"), QStringLiteral("BMenuTitleCheckedB.png"));
    for (QWidget *entry : std::initializer_list<QWidget *> {
             ui->DPI_13, ui->DPI_11, ui->DPI_10, ui->DPI_9, ui->DPI_7, ui->DPI_12, ui->DPI_4 })
        entry->setStyleSheet(pageSwitch);
    // The object name selector keeps the picture on this one widget; without it the children would
    // take it as well.
    ui->label->setStyleSheet(
        QStringLiteral("#label{border:0px;color: rgb(255, 255, 255);background-position:center;"
                       "background-repeat:no-repeat;background-image: url(")
        + picturePath + QStringLiteral("Config.png);}"));
    // The form cannot name the folder beside the executable; the panel's picture is set here.
    ui->stackedWidget->setStyleSheet(QStringLiteral("#stackedWidget{border-image: url(") + picturePath
        + QStringLiteral("按键活动页背景.png);}"));
}
