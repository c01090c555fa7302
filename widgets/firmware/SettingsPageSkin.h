#pragma once

#include <QString>

namespace Ui
{
class FormSetting;
}

// The settings page's style sheets: the form's labels, buttons, marks, language box and
// scroll area, and the two looks of the update button.
namespace SettingsPageSkin
{
void apply(Ui::FormSetting *ui, const QString &pictureDir, const QString &buttonColor);
// Another image waits in bin.
QString waitingButtonSheet(const QString &buttonColor, const QString &pictureDir);
// Nothing newer in bin.
QString upToDateButtonSheet(const QString &buttonColor, const QString &pictureDir);
} // namespace SettingsPageSkin
