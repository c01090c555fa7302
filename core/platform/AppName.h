#pragma once

#include <QString>

// The application's name: the data folder, the registry keys and the single-instance
// segment are named after it. Kept apart from the process-wide state so that the
// platform and settings layers can use it without the application's globals.
inline const QString AppName = QStringLiteral("VARNDEL Driver");
