#pragma once

#include <QString>

// The firmware records kept under the per-user key "Mouse Drive Test": the last known
// mouse firmware version of each model and the record of a failed upgrade. The key is
// opened afresh for every access, as the device thread and the GUI thread both use it.
class FirmwareRegistry
{
public:
    // "MouseVer" + CID text + MID text, the texts exactly as Config.ini gives them.
    static QString MouseVersionName(const QString &cidText, const QString &midText);
    // The value name for the model of group Drive<driveIndex + 1>.
    static QString MouseVersionNameOf(int driveIndex);

    // False when the record could not be written; the file then stands as it was, and
    // the version refused is the one ReadMouseVersion gives until a write of the model's
    // record is taken.
    static bool WriteMouseVersion(int driveIndex, const QString &versionText);
    // Empty when the model has no record.
    static QString ReadMouseVersion(int driveIndex);

    // "type,class,cid,mid" of the image that failed.
    // False when the record could not be written.
    static bool WriteUpdateFailInfo(int imageType, int receiverClass, int cid, int mid);
    static QString ReadUpdateFailInfo();
    // The record is the one WriteUpdateFailInfo writes for these values, field by field
    // as numbers (an older record may write the CID "023").
    static bool UpdateFailInfoIs(int imageType, int receiverClass, int cid, int mid);
    // The same test on a record read before.
    static bool RecordIs(const QString &record, int imageType, int receiverClass, int cid, int mid);
    // True when no record is left. A record the key would not give up (a read-only or
    // linked folder) is known void: it reads as none, so the repair button and the repair
    // check agree that nothing waits, until a record is written again (whatever its
    // text); the file keeps it.
    static bool RemoveUpdateFailInfo();
    // Writes the record of the image about to be flashed, so that a run killed in the
    // middle (power cut, crash) still leaves it. Returns the record it replaced, empty
    // when there was none, for RestoreUpdateFailInfo; *written tells whether the record
    // now stands. The file holding that record already (field by field as numbers, also
    // one kept void) is left as it is: only a record to be written can be refused.
    static QString MarkFlashStarting(int imageType, int receiverClass, int cid, int mid, bool *written);
    // Puts a record back as it was; an empty record is removed.
    static bool RestoreUpdateFailInfo(const QString &record);
    // The folder of the key's file, which a refusal to write or remove a record names.
    static QString Folder();
};
