#include "core/platform/ProgramFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>

namespace
{
const char CjkFamily[] = "WenQuanYi Micro Hei";
const char LatinFamily[] = "Liberation Sans";

// The families the forms name, each with what draws it; a text in Arial with Chinese
// characters takes them from the Chinese font, never from fontconfig's choice.
const QHash<QString, QStringList> &substitutes()
{
    static const QHash<QString, QStringList> table {
        { QStringLiteral("微软雅黑"), { QLatin1String(CjkFamily) } },
        { QStringLiteral("Microsoft YaHei"), { QLatin1String(CjkFamily) } },
        { QStringLiteral("Microsoft YaHei UI"), { QLatin1String(CjkFamily) } },
        { QStringLiteral("Microsoft YaHei UI Light"), { QLatin1String(CjkFamily) } },
        { QStringLiteral("Arial"), { QLatin1String(LatinFamily), QLatin1String(CjkFamily) } },
    };
    return table;
}
} // namespace

QStringList ProgramFonts::files()
{
    return { QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf") };
}

QStringList ProgramFonts::install()
{
    QStringList missing;
    for (const QString &file : files())
        if (QFontDatabase::addApplicationFont(file) < 0)
            missing << file;
    const auto &table = substitutes();
    for (auto it = table.begin(); it != table.end(); ++it)
        QFont::insertSubstitutions(it.key(), it.value());
    // A widget that names no font takes the application's, which the desktop would
    // choose otherwise: the forms' own family, at the size the platform gives.
    QFont font = QGuiApplication::font();
    font.setFamily(QStringLiteral("微软雅黑"));
    QGuiApplication::setFont(font);
    return missing;
}

QString ProgramFonts::familyFor(const QString &formFamily)
{
    return substitutes().value(formFamily).value(0, formFamily);
}
