#pragma once

#include <QStringList>

// The forms are placed to the pixel for the fonts they name (微软雅黑, "Microsoft YaHei UI
// Light", Arial), which no Linux machine has; left to fontconfig, each machine would draw
// them with whatever it finds first. The program draws them with fonts its package
// depends on instead: WenQuanYi Micro Hei for the first two, Liberation Sans (Arial's
// metrics) for Arial, loaded from their Debian folders as application fonts, so they are
// there whatever fontconfig lists. Call once the application object exists and before
// any form is built.
namespace ProgramFonts
{
// The font files the program draws with, from the packages it depends on.
QStringList files();
// Loads the files, points the forms' families at them and makes the first the
// application's font. Returns the files that could
// not be loaded (the program then draws with what fontconfig offers).
QStringList install();
// The family the program draws a form's family with.
QString familyFor(const QString &formFamily);
} // namespace ProgramFonts
