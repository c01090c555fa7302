#pragma once

#include <QString>

// Style sheets the advanced page and its panels share, over the page's picture folder
// Picture/Advanced/ and the label colour of Config.ini.
namespace AdvancedSkin
{
QString pictureDir();
// "QLabel{color: rgb(r,g,b;);}" in the label colour.
QString labelSheet();
// The small title marker picture of an object.
QString titleMarkerSheet(const QString &objectName);
QString tipsSheet();
// A check box in the label colour with its own pictures for each state.
QString checkBoxSheet(const QString &checkedPicture, const QString &uncheckedPicture);
} // namespace AdvancedSkin
