#include "widgets/common/ProcessFrame.h"

#include "core/platform/AppPaths.h"
#include "io/WholeFile.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QToolTip>
#include <QWidget>

QStringList ProcessFrame::dataSubFolders()
{
    return { QStringLiteral("/Log"), QStringLiteral("/Device_Info"), QStringLiteral("/Exception"),
        QStringLiteral("/usersetting"), QStringLiteral("/usersetting/MainPage"),
        QStringLiteral("/usersetting/MacroPage"), QStringLiteral("/usersetting/SensorPage") };
}

void ProcessFrame::prepareDataFolders()
{
    const QString base = AppDataDir();
    // A linked folder below the data folder leads elsewhere: nothing is made there.
    for (const QString &sub : dataSubFolders())
        WholeFile::makeFolder(base + sub, base);
    const QString macroIni = base + QStringLiteral("/Macro.ini");
    // A link to nowhere stays (the writer refuses links): creating the file would write
    // wherever it points. A file that cannot be made leaves the store empty, as it is.
    if (!QFileInfo::exists(macroIni))
        WholeFile::write(macroIni, QByteArray(), base);
}

QString ProcessFrame::scaleFactorText(int screenWidth)
{
    if (screenWidth <= 1920)
        return QString();
    return QString::number(double(screenWidth / 1920), 'g', 6);
}

float ProcessFrame::fontScaleFactor(int dpi)
{
    return 1.0f / (float(dpi) / 96.0f);
}

void PurgeOldFiles(const QString &folder)
{
    // A link, at the folder or in it, leads to the user's own files elsewhere: left alone.
    if (WholeFile::throughLink(folder, AppDataDir()))
        return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::NoFilter, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() || entry.isSymLink())
            continue;
        const qint64 modified = entry.lastModified().toSecsSinceEpoch();
        if (modified > now)
            continue; // no defined age; keeping it is the safe choice
        if ((now - modified) / 86400 > 7)
            WholeFile::remove(entry.absoluteFilePath(), AppDataDir());
    }
}

void ScaleWidgetFonts(QWidget *widget, float factor)
{
    if (!widget)
        return;
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * double(factor));
    if (widget->objectName() != QLatin1String("Receive_2"))
        widget->setFont(font);
    if (widget->objectName() == QLatin1String("NoApear"))
        QToolTip::setFont(font);
    for (QObject *child : widget->children()) {
        if (auto *w = qobject_cast<QWidget *>(child))
            ScaleWidgetFonts(w, factor);
    }
}
