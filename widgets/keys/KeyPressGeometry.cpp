#include "widgets/keys/KeyPressGeometry.h"
#include "ui_Buttoninterface.h"

namespace
{
// The panel's lists are compared with a press moved up by this much.
const int PanelOffset = 340;
} // namespace

KeyPressGeometry::KeyPressGeometry(Ui::Buttoninterface *ui)
    : ui(ui)
{
}

void KeyPressGeometry::placeHotspots(int index)
{
    // Model index 0 is one mouse shape; every other index the second, the form's. Each
    // spot sits on its key of the picture: left and right button, wheel, the front and
    // the rear side button, the DPI button.
    const QPoint first[]
        = { { 157, 71 }, { 237, 71 }, { 197, 65 }, { 120, 141 }, { 120, 181 }, { 197, 105 } };
    const QPoint other[]
        = { { 157, 71 }, { 237, 71 }, { 197, 65 }, { 111, 141 }, { 111, 181 }, { 197, 105 } };
    QWidget *const hotspots[]
        = { ui->Number1, ui->Number2, ui->Number3, ui->Number4, ui->Number5, ui->Number6 };
    for (int i = 0; i < 6; ++i)
        hotspots[i]->move(index == 0 ? first[i] : other[i]);
}

bool KeyPressGeometry::contains(const QWidget *w, const QPoint &point)
{
    const QRect r = w->geometry();
    return point.x() >= r.left() && point.x() <= r.right() + 1 && point.y() >= r.top()
        && point.y() <= r.bottom() + 1;
}

bool KeyPressGeometry::closesPanel(const QPoint &p) const
{
    if (ui->stackedWidget->currentIndex() == 0)
        return false;
    const QPoint above(p.x(), p.y() - PanelOffset);
    const bool resting = ui->stackedWidget_2->currentWidget() == ui->page_9;
    if (!resting)
        return !contains(ui->groupBox, p);
    return !contains(ui->scrollArea_11, p) && !contains(ui->stackedWidget, above);
}

KeyPressGeometry::Clears KeyPressGeometry::clearsAt(const QPoint &p) const
{
    Clears clears;
    const QPoint above(p.x(), p.y() - PanelOffset);
    const bool open = ui->stackedWidget->currentIndex() != 0;
    const bool atRest = ui->stackedWidget_2->currentWidget() == ui->page_9;
    if (!open && atRest) {
        clears.selection = !contains(ui->scrollArea_11, p) || contains(ui->stackedWidget, above);
    } else if (open && atRest) {
        clears.selection = !contains(ui->groupBox, p);
    } else if (open) {
        clears.selection = !contains(ui->scrollArea_11, p) && !contains(ui->stackedWidget, p)
            && !contains(ui->stackedWidget_2, p);
    }
    bool onOtherHotspot = false;
    for (const QWidget *hotspot : { ui->Number2, ui->Number3, ui->Number4, ui->Number5, ui->Number6 })
        onOtherHotspot = onOtherHotspot || contains(hotspot, p);
    clears.hotspots = !(contains(ui->Number1, p) && !onOtherHotspot);
    clears.selectionOnPicture = contains(ui->widget, p);
    return clears;
}
