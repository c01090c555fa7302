/*
 * Completes a file name that has no ending and, where the completed name is taken, lets it through
 * only after a yes.
 */
#include "widgets/dialogs/ExportFileName.h"

#include "widgets/common/DialogPlacement.h"
#include "widgets/dialogs/ContainReset.h"
#include "widgets/platform/DialogSeam.h"

#include <QFileInfo>

QString exportFileName(QString chosen, const QString &ending, const QString &question, QWidget *over)
{
    // "mouse.v2" counts as having an ending and returns unchanged; "mouse" with ".bin" goes on as
    // "mouse.bin".
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    chosen += ending;
    if (QFileInfo::exists(chosen)) {
        ContainReset ask(nullptr);
        ask.SetText(question);
        placeDialogOver(&ask, over);
        runModal(&ask);
        if (!ask.confirmed)
            return QString();
    }
    return chosen;
}
