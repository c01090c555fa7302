#pragma once

#include <QString>

namespace Ui
{
class Macro;
}

// The style sheets of the macro page, over its picture folder and the colours of
// Config.ini; set once when the page is built.
namespace MacroSkin
{
void apply(Ui::Macro *ui, const QString &pictureDir);
} // namespace MacroSkin
