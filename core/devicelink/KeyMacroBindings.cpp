#include "core/devicelink/KeyMacroBindings.h"

#include "core/codecs/KeyCodec.h"
#include "core/codecs/KeyKinds.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFile.h"
#include "core/macro/MacroFolder.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/TimeScale.h"
#include "core/settings/ConfigIni.h"
#include "io/WholeFile.h"

#include <QtDebug>
#include <cstring>
#include <optional>

using namespace KeyKinds;

namespace
{
// The names FollowRenames keeps current; saves may nest, one in another's wait.
QList<QString *> &followed()
{
    static QList<QString *> names;
    return names;
}

// A saved macro's steps waiting to go to its keys.
struct WaitingSave {
    QString name; // followed through renames
    QList<int> keys; // fixed when the macro was saved
    // The profile of the device they were fixed on: the counter turns also with every
    // other device bound.
    quint64 profile;
    bool sent = false;
    // Taken by the keys of the profile they were fixed on, at the end of the wait or as
    // the window left the mouse.
    bool reached = false;
};

QList<WaitingSave *> &waitingSaves()
{
    static QList<WaitingSave *> saves;
    return saves;
}

bool &lastSaveReached()
{
    static bool reached = false;
    return reached;
}

// To the keys fixed at the save that still hold the macro. False, with nothing sent,
// when the mouse has taken another profile since: its keys are not the ones fixed.
// The save has reached them once each holds its file's steps: a mouse away refuses them.
bool sendSteps(WaitingSave &save)
{
    save.sent = true;
    if (SettingsImage::profileId() != save.profile)
        return false;
    const QList<int> holding = KeyMacroBindings::keysBoundTo(SettingsImage::snapshot(), save.name);
    QList<int> sentTo;
    for (int key : save.keys)
        if (holding.contains(key)) {
            emit PostMsg::Instance()->SigMacroDownLoadData(save.name, key);
            sentTo << key;
        }
    const std::optional<QList<int>> missing
        = KeyMacroBindings::keysWithoutFileSteps(SettingsImage::snapshot(), save.name, sentTo);
    save.reached = missing && missing->isEmpty();
    return true;
}
} // namespace

KeyMacroBindings::FollowRenames::FollowRenames(QString &name)
    : m_name(name)
{
    followed().append(&m_name);
}

KeyMacroBindings::FollowRenames::~FollowRenames()
{
    followed().removeOne(&m_name);
}

MacroRecord KeyMacroBindings::LoadMacroRecord(const QString &name, bool &ok)
{
    ok = false;
    MacroRecord record;
    std::memset(&record, 0, sizeof record);
    if (!uiInputEnabled)
        return record;
    // load() refuses a name that breaks the name rule before it becomes a path.
    const std::optional<MacroFile::Contents> contents = MacroFile::load(name, MacroFolder::path());
    if (!contents)
        return record;
    ok = true;
    return MacroFile::recordFromSteps(name, contents->steps);
}

std::optional<QList<int>> KeyMacroBindings::keysWithoutFileSteps(
    const FlashDataMap &image, const QString &name, const QList<int> &keys)
{
    const std::optional<MacroFile::Contents> file = MacroFile::load(name, MacroFolder::path());
    if (!file)
        return std::nullopt;
    const MacroRecord record = MacroFile::recordFromSteps(name, file->steps);
    QList<int> missing;
    for (int key : keys)
        if (std::memcmp(&image.macro[key], &record, sizeof record) != 0)
            missing << key;
    return missing;
}

int KeyMacroBindings::repeatCount(const QString &name)
{
    // A file with no first line yet (a new macro, not saved) repeats once, as its page
    // shows it: 0 is no repeat mode, and an image holding it is refused by every reader.
    const std::optional<int> mode = MacroFile::loadRepeatMode(name, MacroFolder::path());
    return (mode ? *mode : MacroFile::normaliseRepeatMode(0)) & 0xFF;
}

bool KeyMacroBindings::shownImage(FlashDataMap *image)
{
    // An image not read from the opened mouse is another device's; its model's cache
    // counts then.
    if (SettingsImage::holdsReadOfOpenedDevice() || (lastOnline && SettingsImage::holdsOpenedDevice())) {
        *image = SettingsImage::snapshot();
        return true;
    }
    return ReadDeviceInfoFile(deviceCacheName, image);
}

QList<int> KeyMacroBindings::keysBoundTo(const FlashDataMap &image, const QString &name)
{
    const QList<int> holding = MacroFile::keysHolding(image, name);
    QList<int> keys;
    for (int key : keyOfRow) {
        if (holding.contains(key) && image.keyFunction[key].kind == MacroKind)
            keys.append(key);
    }
    return keys;
}

bool KeyMacroBindings::heldOnAnotherProfile(const QString &name)
{
    for (const FlashDataMap &image : SettingsImage::otherProfileImages())
        if (!keysBoundTo(image, name).isEmpty())
            return true;
    return false;
}

void KeyMacroBindings::keepMacroFile(const FlashDataMap &image, int key, int repeat)
{
    const MacroRecord &record = image.macro[key];
    const QString name = MacroFolder::nameFromField(record.name, MacroRecord::MaxNameBytes);
    // The name becomes a file path. One that breaks the name rule, or whose bytes
    // are no whole UTF-8 text (a name cut inside a character), touches no file.
    const QByteArray field(record.name, int(qstrnlen(record.name, MacroRecord::MaxNameBytes)));
    if (!MacroFolder::isValidMacroName(name) || name.toUtf8() != field)
        return;
    // Only a macro that has no file gets one, so the user's steps, past the record's
    // 70 events too, stay. Behind a link none is made, as the macro page has told.
    if (!MacroFolder::throughLink()) {
        WholeFile::makeFolder(MacroFolder::path(), AppDataDir());
        if (!MacroFile::saveFromRecordWhenMissing(name, repeat, record, MacroFolder::path()))
            qWarning("Buttoninterface: the macro file of a key could not be written");
    }
    emit PostMsg::Instance()->SigButtonToMacro(image, key);
}

bool KeyMacroBindings::bind(int key, const QString &name, int &repeat)
{
    bool ok = false;
    const MacroRecord record = LoadMacroRecord(name, ok);
    if (!ok || key < 0)
        return false;
    repeat = repeatCount(name);
    const KeyFunction function { uint8_t(MacroKind), uint8_t(key), uint8_t(repeat) };
    return SetFlashKeyMacro(key, function, record);
}

void KeyMacroBindings::fallback(int key, const QStringList &keyDefault, int fireInterval, int fireCount,
    KeyFunction &function, KeyEventsRecord &events)
{
    std::memset(&events, 0, sizeof events);
    bool ok = false;
    const ConsumerKey *media
        = keyDefault.size() == 3 ? KeyCodec::FindConsumerKey(keyDefault.at(2).toInt(&ok, 16)) : nullptr;
    if (ok && media) {
        function = { uint8_t(KeyEvents), 0, 0 };
        events = KeyCodec::BuildConsumerKey(media->usage);
        return;
    }
    if (keyDefault.size() == 4) {
        function = { uint8_t(KeyEvents), 0, 0 };
        events = KeyCodec::BuildKeyCombination(key, keyDefault.at(3));
        return;
    }
    // A default that fits no form leaves no key on a macro that is gone. Keys past the
    // rows have no factory function and are disabled.
    const int kind = key < RowCount ? factoryKeys[key].kind : int(Disabled);
    int p1 = key < RowCount ? factoryKeys[key].p1 : 0;
    int p2 = 0;
    if (kind == FireKeyKind) {
        p1 = fireInterval;
        p2 = fireCount;
    }
    function = { uint8_t(kind), uint8_t(p1), uint8_t(p2) };
}

QList<int> KeyMacroBindings::unbind(const QString &name, int fireInterval, int fireCount, FlashDataMap &changed)
{
    const FlashDataMap image = SettingsImage::snapshot();
    const QList<int> holding = MacroFile::keysHolding(image, name);
    const QList<int> bound = keysBoundTo(image, name);
    QStringList defaults[RowCount];
    for (int number = 1; number <= 6; ++number) {
        const QStringList list = ConfigTable::keyParam(currentDevice.driveIndex, number);
        if (list.value(0) == QLatin1String("0x05"))
            defaults[number - 1] = list;
    }
    changed = image;
    for (int key : holding) {
        std::memset(&changed.macro[key], 0, sizeof(MacroRecord));
        if (image.keyFunction[key].kind == MacroKind)
            fallback(key, key < RowCount ? defaults[key] : QStringList(), fireInterval, fireCount,
                changed.keyFunction[key], changed.keyEvents[key]);
    }
    if (holding.isEmpty() || !SetFlashKeyRecords(changed, holding))
        return {};
    return bound;
}

QList<int> KeyMacroBindings::rename(const QString &name, const QString &newName)
{
    const FlashDataMap image = SettingsImage::snapshot();
    const QList<int> holding = MacroFile::keysHolding(image, name);
    if (holding.isEmpty())
        return {};
    // The one encoder of the name field: cut to 30 bytes on a whole character.
    const QByteArray field = MacroFolder::nameFieldBytes(newName);
    FlashDataMap changed = image;
    for (int key : holding) {
        MacroRecord &record = changed.macro[key];
        std::memset(record.name, 0, sizeof record.name);
        std::memcpy(record.name, field.constData(), size_t(field.size()));
        record.nameLength = uint8_t(field.size());
    }
    // All keys in one write; a refusal leaves every key, and its row, on the old name.
    if (!SetFlashKeyRecords(changed, holding))
        return {};
    for (QString *waiting : followed())
        if (*waiting == name)
            *waiting = newName;
    return keysBoundTo(changed, newName);
}

void KeyMacroBindings::sendWaitingSaves()
{
    for (WaitingSave *save : waitingSaves()) {
        if (save->sent)
            continue;
        // The editor sends the count after the wait, when the mouse is gone.
        if (sendSteps(*save))
            macroChanged(save->name, 1);
    }
}

bool KeyMacroBindings::lastStepsSent()
{
    return lastSaveReached();
}

void KeyMacroBindings::macroChanged(const QString &name, int index)
{
    const QList<int> keys = keysBoundTo(SettingsImage::snapshot(), name);
    if (index == 0) {
        // The editor finishes writing its file first; the keys were fixed before the wait.
        // The wait runs the event loop, so the user may rename the macro or give a key
        // another function meanwhile: the steps follow the macro's name, and go only to
        // the keys that still hold it.
        // The window may also leave the mouse during the wait: the steps go then, before
        // the mouse is let go, and never to a device opened after it, nor to the keys of
        // a profile the mouse took meanwhile.
        WaitingSave save { name, keys, SettingsImage::profileId() };
        waitingSaves().append(&save);
        {
            const FollowRenames follow(save.name);
            waitProcessingEvents(TimeScale::scaled(1500));
        }
        waitingSaves().removeOne(&save);
        if (!save.sent)
            sendSteps(save);
        lastSaveReached() = save.reached;
    } else if (index == 1) {
        const int repeat = repeatCount(name);
        for (int key : keys) {
            const FlashDataMap image = SettingsImage::snapshot();
            KeyFunction function = image.keyFunction[key];
            function.p2 = uint8_t(repeat);
            SetFlashKeyMacro(key, function, image.macro[key]);
        }
    }
}
