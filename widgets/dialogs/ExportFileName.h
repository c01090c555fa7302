#pragma once

#include <QString>

class QWidget;

// The name an export is written under, from the name the save dialog gave. The import
// lists only files of the format's ending (".bin", ".ini"), so a name given without an
// ending gets that one. The file dialog asked about the name as given: a file already
// there under the longer name is replaced only once the user answers `question` (shown
// over `over`) with yes. Empty when the dialog was cancelled or the user keeps that file.
QString exportFileName(QString chosen, const QString &ending, const QString &question, QWidget *over);
