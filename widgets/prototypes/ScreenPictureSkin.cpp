/*
 * Dresses a dialog with style sheets built from a picture folder and the configured skin colours.
 * setUpDialog is the entry for a dialog whose form is already set up: it finds the folder, sets
 * the window flags and calls apply, which fills the slot group and styles the widgets. Nothing is
 * kept here between calls; the caller receives the folder and the group.
 */
#include "widgets/prototypes/ScreenPictureSkin.h"

#include "core/platform/Screen.h"
#include "core/settings/ConfigIni.h"
#include "widgets/common/ProcessFrame.h"
#include "widgets/prototypes/VariantSkin.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

using ConfigTable::SkinColor;

namespace ScreenPictureSkin
{
QButtonGroup *setUpDialog(QDialog *dialog, const Widgets &widgets, QString *pictureDir)
{
    ScaleWidgetFonts(dialog, ProcessFrame::fontScaleFactor(Screen::logicalDpiX()));
    auto *group = new QButtonGroup(dialog);
    *pictureDir = VariantSkin::screenInfoDir();
    // This replaces all earlier flags, and Qt hides a visible widget when its flags change, so the
    // call belongs before the dialog is shown.
    dialog->setWindowFlags(Qt::SubWindow | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    apply(widgets, group, *pictureDir);
    return group;
}

void apply(const Widgets &w, QButtonGroup *group, const QString &dir)
{
    group->setExclusive(true);
    for (QToolButton *slot : w.pictureSlots)
        group->addButton(slot);

    const QString labelSheet = VariantSkin::labelSheet();
    for (QLabel *label : w.labels)
        label->setStyleSheet(labelSheet);

    // The text stops inside an open url( right after `dir`, so each use must go on with a file
    // name and close the rule. No separator is added: `dir` has to end in one, as "pics/" gives
    // "pics/Pic.png".
    const QString buttonHead = QStringLiteral("QToolButton{border:0px;background-position:center;"
                                              "background-repeat:no-repeat;color: rgb(")
        + ConfigTable::colorTriple(SkinColor::Button) + QStringLiteral(";);border-image: url(") + dir;
    const QString slotSheet = buttonHead + QStringLiteral("Pic.png);}QToolButton:checked{border-image: url(")
        + dir + QStringLiteral("PicHover.png); }");
    for (QToolButton *slot : w.pictureSlots)
        slot->setStyleSheet(slotSheet);
    const QString buttonSheet = buttonHead
        + QStringLiteral("Button.png);}QToolButton:hover{border-image: url(") + dir
        + QStringLiteral("ButtonHover.png); }");
    w.input->setStyleSheet(buttonSheet);
    w.output->setStyleSheet(buttonSheet);

    // The selector matches the object name, so a control renamed in a form loses this look without
    // an error.
    w.checkButton->setStyleSheet(
        QStringLiteral("#CheckButton{color: rgb(255, 255, 255);border:0px;background-position:center;"
                       "background-repeat:no-repeat;background-image: url(")
        + dir + QStringLiteral("Close.png);}#CheckButton:checked {background-image: url(") + dir
        + QStringLiteral("Open.png);}"));
    w.brightness->setStyleSheet(VariantSkin::sliderSheet(dir, QStringLiteral("Slider.png"), -1));
    w.closeButton->setStyleSheet(VariantSkin::closeButtonSheet(dir));
    w.frame->setStyleSheet(QStringLiteral("#InputPicAFrame{border:0px;background-position:center;"
                                          "background-repeat:no-repeat;background-image: url(")
        + dir + QStringLiteral("Back.png);}"));
}
} // namespace ScreenPictureSkin
