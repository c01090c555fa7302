#pragma once

#include <QString>

namespace Ui
{
class Buttoninterface;
}

// The key page's style sheets: the panel's pages and entries, the key list, the
// hotspots on the mouse picture and the import and export buttons.
class KeyPageSkin
{
public:
    static void apply(Ui::Buttoninterface *ui, const QString &picturePath, const QString &buttonColor);
};
