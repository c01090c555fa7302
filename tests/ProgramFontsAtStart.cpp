// Linked into every test: the program's fonts are in place as each test's application
// object starts, before any form is built, as the program puts them in place at start.
#include "core/platform/ProgramFonts.h"

#include <QGuiApplication>

namespace
{
void installProgramFonts()
{
    // A test without a window has no font database to fill.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QStringList missing = ProgramFonts::install();
    if (!missing.isEmpty())
        qWarning(
            "Fonts the program draws with are missing: %s", qPrintable(missing.join(QStringLiteral(", "))));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProgramFonts)
