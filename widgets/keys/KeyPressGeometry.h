#pragma once

class QPoint;
class QWidget;

namespace Ui
{
class Buttoninterface;
}

// Where a left press on the key page lands, read from the form's geometries: whether it
// closes the function panel, and what it unchecks then. Geometries are compared as
// stored, relative to their parents, edges included.
class KeyPressGeometry
{
public:
    explicit KeyPressGeometry(Ui::Buttoninterface *ui);

    // Puts the six hotspots on their keys of the mouse picture of model index `index`.
    void placeHotspots(int index);

    struct Clears {
        bool selection = false; // the key rows, closing the panel
        bool hotspots = false;
        bool selectionOnPicture = false; // the press is on the mouse picture
    };

    // Asked first: a press outside the open panel closes it.
    bool closesPanel(const QPoint &p) const;
    // Asked once the panel is as the press left it.
    Clears clearsAt(const QPoint &p) const;

private:
    static bool contains(const QWidget *w, const QPoint &point);

    Ui::Buttoninterface *ui;
};
