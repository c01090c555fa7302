#pragma once

#include <QString>

class QComboBox;

// The style sheets the panel variants and prototype dialogs share, built from the skin
// folders beside the executable and the [Option] colour triples of Config.ini.
namespace VariantSkin
{
// "<appDir>/Picture/Sensor/" and "<appDir>/Picture/ScreeInfo/".
QString sensorDir();
QString screenInfoDir();
// "QLabel{color: rgb(<LabelColor>;);}".
QString labelSheet();
// A check box drawn with LODCheck.png (checked) and LOD.png from `dir`.
QString checkBoxSheet(const QString &dir);
// A slider whose handle is the picture `handle` of `dir`; `margin` is the handle's left
// and right margin in pixels.
QString sliderSheet(const QString &dir, const QString &handle, int margin);
// The framed read-only number box in the LinEditColorSecond colour.
QString numberBoxSheet();
// A drop-down list drawn from the box pictures of `dir`, with a styled list view that
// shows at most five entries.
void styleComboBox(QComboBox *box, const QString &dir);
// The close button of the frameless dialogs.
QString closeButtonSheet(const QString &dir);
} // namespace VariantSkin

namespace VariantSkin
{
// The thin slider of the debounce and sleep-time variants, its handle HuaKuai.png.
QString thinSliderSheet(const QString &dir);
} // namespace VariantSkin
