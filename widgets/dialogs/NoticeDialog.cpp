/*
 * Gives the small dialogs their shared look and their link to the device. A subclass builds its
 * form first, then calls applySkin, sets its texts and ends with scaleFontsToScreen; growDown and
 * closeWhenTheDeviceIsLetGo are optional. Picture paths start from pictureDir, which the
 * constructor fills in, so a dialog keeps the skin folder it was created with.
 */
#include "widgets/dialogs/NoticeDialog.h"

#include "core/hub/PostMsg.h"
#include "core/platform/Screen.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/PictureFile.h"
#include "widgets/common/ProcessFrame.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>

NoticeDialog::NoticeDialog(QWidget *parent)
    : QDialog(parent)
    , pictureDir(PictureFile::skinFolder() + QStringLiteral("/WarningDialog/"))
{
}

void NoticeDialog::applySkin(
    QFrame *frame, QLabel *label, QToolButton *closeButton, const QList<QToolButton *> &okButtons)
{
    // Changing window flags hides a window that is already visible, so this belongs before the
    // dialog is shown.
    setWindowFlags(Qt::SubWindow | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    // The skin's picture has rounded corners: outside them the window shows through,
    // not the plain dialog's light background.
    setAttribute(Qt::WA_TranslucentBackground);

    // The text keeps clear of the picture's sides, however wide the form made it.
    constexpr int SideMargin = 12;
    // QRect::right() is the last pixel inside, hence the extra 1. For a frame 300 wide, a label
    // spanning 0 to 299 is cut to 12 to 287; one already inside these limits keeps its size.
    QRect room = label->geometry();
    room.setLeft(qMax(room.left(), SideMargin));
    room.setRight(qMin(room.right(), frame->width() - 1 - SideMargin));
    label->setGeometry(room);
    label->setStyleSheet(
        QStringLiteral("QLabel{color: %1;}").arg(ConfigTable::colorRgb(ConfigTable::SkinColor::Label)));

    if (!okButtons.isEmpty()) {
        const QString okSheet
            = QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                             "color: %1;border-image: url(%2Confirm.png);}"
                             "QToolButton:pressed{border-image: url(%2ConfirmClick.png); }")
                  .arg(ConfigTable::colorRgb(ConfigTable::SkinColor::Button), pictureDir);
        for (QToolButton *button : okButtons)
            button->setStyleSheet(okSheet);
    }

    // The wait dialog has no close button.
    if (closeButton) {
        closeButton->setStyleSheet(QStringLiteral(
            "QToolButton{border:0px;background-image: url(%1Close.png);background-position:center;"
            "background-repeat:no-repeat;}"
            "QToolButton:hover{background-image: url(%1CloseHover.png);}"
            "QToolButton:pressed{background-image: url(%1CloseClick.png);}")
                                       .arg(pictureDir));
    }

    frame->setStyleSheet(
        QStringLiteral("#%1{border:0px;background-position:center;background-repeat:no-repeat;"
                       "background-image: url(%2BackGround.png);}")
            .arg(frame->objectName(), pictureDir));
}

// With 20 pixels, a window 140 high becomes 160 and the listed widgets sit 20 lower. Call it after
// applySkin, which would otherwise put the unstretched background back.
void NoticeDialog::growDown(int pixels, QFrame *frame, QLabel *label, const QList<QWidget *> &below)
{
    label->resize(label->width(), label->height() + pixels);
    for (QWidget *widget : below)
        widget->move(widget->x(), widget->y() + pixels);
    frame->resize(frame->width(), frame->height() + pixels);
    resize(width(), height() + pixels);
    frame->setStyleSheet(QStringLiteral("#%1{border:0px;border-image: url(%2BackGround.png);}")
                             .arg(frame->objectName(), pictureDir));
}

void NoticeDialog::scaleFontsToScreen()
{
    ScaleWidgetFonts(this, ProcessFrame::fontScaleFactor(Screen::logicalDpiX()));
}

void NoticeDialog::closeWhenTheDeviceIsLetGo()
{
    // A second call would connect again and run the closing steps twice.
    if (m_closesWithTheDevice)
        return;
    m_closesWithTheDevice = true;
    PostMsg::ConnectTyped(
        &PostMsg::SigMainPageChange, this,
        [this] {
            // The flag is up before the hook runs, so an override can already read it. Clearing
            // confirmed after the hook means that an override cannot leave a yes behind.
            m_deviceLetGo = true;
            onDeviceLetGo();
            confirmed = false;
            close();
        },
        Qt::AutoConnection, "closeWhenTheDeviceIsLetGo");
}
