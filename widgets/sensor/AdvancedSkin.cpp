/*
 * Puts together style sheet strings from the skin's picture folder and the label colour. Nothing
 * is applied or cached here: each call reads folder and colour again, and the caller sets the
 * returned sheet on its own widget.
 */
#include "widgets/sensor/AdvancedSkin.h"

#include "core/settings/ConfigIni.h"
#include "core/settings/PictureFile.h"

namespace AdvancedSkin
{
QString pictureDir()
{
    // Ends in a slash because callers append a bare file name to it, such as Title.png.
    return PictureFile::skinFolder() + QStringLiteral("/Advanced/");
}

QString labelSheet()
{
    return QStringLiteral("QLabel{color: rgb(") + ConfigTable::colorTriple(ConfigTable::SkinColor::Label)
        + QStringLiteral(";);}");
}

QString titleMarkerSheet(const QString &objectName)
{
    return QLatin1Char('#') + objectName + QStringLiteral("{border-image: url(") + pictureDir()
        + QStringLiteral("Title.png);}");
}

QString tipsSheet()
{
    return QStringLiteral("QLabel{border-image: url(") + pictureDir() + QStringLiteral("Tips.png);}");
}

QString checkBoxSheet(const QString &checkedPicture, const QString &uncheckedPicture)
{
    const QString p = pictureDir();
    return QStringLiteral("QCheckBox{color: rgb(") + ConfigTable::colorTriple(ConfigTable::SkinColor::Label)
        + QStringLiteral(";);}QCheckBox:indicator::checked {image: url(") + p + checkedPicture
        + QStringLiteral(");}QCheckBox::indicator::unchecked {image: url(") + p + uncheckedPicture
        + QStringLiteral(");}");
}
} // namespace AdvancedSkin
