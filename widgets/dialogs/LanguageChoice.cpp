/*
 * Switches the running application to a language and tries to store it, warning only when storing
 * failed.
 */
#include "widgets/dialogs/LanguageChoice.h"

#include "core/hub/Globals.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/MacroIni.h"
#include "widgets/common/DialogPlacement.h"
#include "widgets/dialogs/UpDateWarning.h"
#include "widgets/platform/DialogSeam.h"

void chooseLanguage(int index, void (PostMsg::*otherList)(int), QWidget *over, int dx, int dy)
{
    const bool stored = MacroIni::Instance()->WriteValue(
        QStringLiteral("Language"), QStringLiteral("Language"), QString::number(index));
    // Set before the signals go out, so that a dialog built while they are handled starts in the
    // new language.
    languageIndex = index;
    PostMsg *hub = PostMsg::Instance();
    emit hub->SigAllLanguage(index);
    // The member pointer selects which list's signal is emitted.
    emit(hub->*otherList)(index);
    if (stored)
        return;
    UpDateWarning notice(nullptr);
    notice.SetWarningText(
        languageText(LanguageTables::Settings, QStringLiteral("DialogLanguageNotSaved"), index));
    placeDialogOver(&notice, over, dx, dy);
    runModal(&notice);
}
