#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Housekeeping that main does before any window exists.
namespace ProcessFrame
{
// The sub-folders of AppDataDir, in the order they are created.
QStringList dataSubFolders();
// Creates AppDataDir with its sub-folders and an empty Macro.ini when missing; nothing
// through a link below AppDataDir.
void prepareDataFolders();
// QT_SCALE_FACTOR for a screen this wide: the whole quotient by 1920 when wider
// than 1920, else empty (leave the variable alone).
QString scaleFactorText(int screenWidth);
// Font factor 1 / (dpi / 96), in single precision.
float fontScaleFactor(int dpi);
} // namespace ProcessFrame

// Deletes every file of the folder more than seven whole days old. Sub-folders are
// not touched; a file dated in the future is kept.
void PurgeOldFiles(const QString &folder);
// Multiplies the font size of the widget and all its descendants by the factor.
void ScaleWidgetFonts(QWidget *widget, float factor);
