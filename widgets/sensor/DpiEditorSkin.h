#pragma once

#include <QString>

namespace Ui
{
class SensorDPI;
}

// The style sheets of the DPI stage editor, over the sensor page's picture folder and
// the colours of Config.ini; set once when the editor is built.
namespace DpiEditorSkin
{
// Everything but the stage buttons, which take builtStageSheet.
void apply(Ui::SensorDPI *ui, const QString &pictureDir);
// A stage button as the editor is built, before any stage is shown.
QString builtStageSheet(const QString &pictureDir, const QString &buttonColor);
// A stage button drawn over `picture`, plain (MinA.png) or selected (MaxA.png).
QString stageSheet(const QString &pictureDir, const QString &buttonColor, const QString &picture);
} // namespace DpiEditorSkin
