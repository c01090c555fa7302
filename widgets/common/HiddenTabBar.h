#pragma once

#include <QTabBar>
#include <QTabWidget>

// Hides the bar of a tab widget whose page is chosen by code. Its texts go as well:
// the widget still measures a hidden bar, and the form's default words would pull in
// a large fallback font for a bar nobody sees.
inline void hideTabBar(QTabWidget *tabs)
{
    tabs->tabBar()->hide();
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabText(i, QString());
}
