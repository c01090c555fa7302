#include "core/devicelink/MacroSave.h"

#include "core/devicelink/KeyMacroBindings.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFolder.h"

#include <utility>

MacroSave::Outcome MacroSave::save(const QString &macroName, int repeatMode, const MacroSteps &steps,
    const std::function<bool(const QString &firstLine)> &writeFile,
    const std::function<void()> &tellStepLimit)
{
    QString name = macroName;
    if (!writeFile(QString::number(repeatMode)))
        return Outcome::FileFailed;
    // The save is for the keys of the mouse and profile on show now, also when the notice
    // below stands while the mouse takes another profile.
    const quint64 binding = SettingsImage::bindingId();
    const quint64 profile = SettingsImage::profileId();
    const FlashDataMap shown = SettingsImage::snapshot();
    const QList<int> boundKeys = KeyMacroBindings::keysBoundTo(shown, name);
    const bool bound = !boundKeys.isEmpty();
    // A key may repeat otherwise than the mode just saved although no option was touched:
    // a macro saved for the first time takes the options on show, while its keys took
    // "once" from its empty file. The keys take the saved mode all the same.
    const int savedCount = KeyMacroBindings::repeatCount(name);
    bool countDiffers = false;
    for (int key : boundKeys)
        countDiffers = countDiffers || shown.keyFunction[key].p2 != savedCount;
    int keySteps = 0;
    for (const MacroStep &step : steps)
        keySteps += step.isDelay() ? 0 : 1;
    // The file keeps every step; the mouse gets the first 70.
    if (keySteps > MacroRecord::MaxEvents)
        tellStepLimit();
    // The keys wait before taking the steps, and the user may rename the macro meanwhile:
    // its repeat count follows the new name. A window that left the mouse meanwhile sent
    // the steps and the count as it left.
    const KeyMacroBindings::FollowRenames follow(name);
    // Both marks are this save's before the wait: an edit made during it (of another
    // macro, selected meanwhile) is that macro's, for its own save to report.
    const bool stepsEdited = std::exchange(stepsChanged, false);
    const bool modeEdited = std::exchange(modeChanged, false) || countDiffers;
    // A mouse or profile taken while the notice stood is not the one the save is for.
    const bool stillShown = SettingsImage::bindingId() == binding && SettingsImage::profileId() == profile
        && !SettingsImage::released();
    if (stepsEdited && stillShown)
        emit PostMsg::Instance()->SigUpDataMacro(name, 0);
    if (!stepsEdited && !modeEdited)
        return Outcome::Saved;
    // The edits this save could not bring to the keys it was for stay marked.
    auto left = [&] {
        stepsChanged = stepsChanged || stepsEdited;
        modeChanged = modeChanged || modeEdited;
        return Outcome::EditsLeft;
    };
    if (SettingsImage::bindingId() != binding) {
        // Another device was bound meanwhile: one the window opened after leaving this
        // mouse, which sent the save as it left, or, with no leaving, the mouse followed to
        // its cable or another mouse paired to the receiver. Then the keys the macro was
        // saved for never had it: the save stays to do, for when they are shown again.
        if (bound && !(stepsEdited && stillShown && KeyMacroBindings::lastStepsSent()))
            return left();
        return Outcome::Saved;
    }
    if (SettingsImage::released()) {
        // The window went back to the list during the wait. The back arrow sent the steps
        // and the count first; a device pulled out got neither, as its image still shows.
        return keepRefusedEdits(name, stepsEdited, modeEdited) ? Outcome::EditsLeft : Outcome::Saved;
    }
    if (SettingsImage::profileId() != profile) {
        // The mouse took another profile during the wait: the keys the macro was saved
        // for have not had it, and those on show now are not theirs.
        return bound ? left() : Outcome::Saved;
    }
    if (modeEdited)
        emit PostMsg::Instance()->SigUpDataMacro(name, 1);
    return keepRefusedEdits(name, stepsEdited, modeEdited) ? Outcome::EditsLeft : Outcome::Saved;
}

bool MacroSave::keepRefusedEdits(const QString &name, bool stepsSent, bool countSent)
{
    // A key that holds the macro and not what its file gives refused the save (the
    // mouse away): the edit is still the mouse's to take, at the next save.
    const FlashDataMap image = SettingsImage::snapshot();
    const QList<int> keys = KeyMacroBindings::keysBoundTo(image, name);
    bool kept = false;
    if (stepsSent) {
        const std::optional<QList<int>> missing = KeyMacroBindings::keysWithoutFileSteps(image, name, keys);
        if (missing && !missing->isEmpty()) {
            stepsChanged = true;
            kept = true;
        }
    }
    const int repeat = KeyMacroBindings::repeatCount(name);
    for (int key : keys) {
        if (countSent && image.keyFunction[key].p2 != repeat) {
            modeChanged = true;
            kept = true;
        }
    }
    return kept;
}
