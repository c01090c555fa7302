#include "app/Startup.h"

#include <QApplication>
#include <QWidget>

int runApplication(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget w;
    w.show();
    return app.exec();
}
