#include "core/platform/PlatformChoices.h"

#include <QCoreApplication>

PlatformChoices::PlatformChoices()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, false);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, false);
    // Every window is painted in software: the X11 platform need not load the OpenGL
    // drivers at start (tens of milliseconds). Only for this process.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        m_glSetHere = true;
    }
}

void PlatformChoices::firstWindowShown()
{
    if (m_glSetHere)
        qunsetenv("QT_XCB_GL_INTEGRATION");
    m_glSetHere = false;
}
