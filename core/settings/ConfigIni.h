#pragma once

#include "io/IniFile.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The shipped device table and skin colours, usersetting/Config.ini beside the
// executable. Read once, as text, when the store is made; safe to read from any thread.
class ConfigIni
{
public:
    static ConfigIni *Instance();
    // Tests point the process-wide store at a device table of their own; null
    // goes back to the shipped file.
    static void ReplaceInstance(ConfigIni *store);
    // A store over another file; the application uses Instance() only.
    explicit ConfigIni(const QString &path);

    QString ReadValue(const QString &group, const QString &key);
    QStringList ReadList(const QString &group, const QString &key);
    // The names of the file's groups.
    QStringList Groups();

    // The keys whose values are stored as Base64 text, in whatever group.
    static bool IsEncodedKey(const QString &key);
    static QString Decode(const QString &stored);

    QString filePath() const { return m_path; }

private:
    QString m_path;
    IniText m_text; // never changed after the constructor
};

// One typed reader per Config.ini key the program reads, so no caller spells a key.
// Numbers read as 0 when missing or not numeric; a missing text or list is empty.
namespace ConfigTable
{
// "Drive" + (driveIndex + 1).
QString driveGroup(int driveIndex);

// [Option]
int deviceTotal();
// The drive numbers 1..DeviceTotal whose "Drive<n>" group the table has, ascending.
// The groups that exist bound the search, not the count the file claims: a huge
// DeviceTotal must not make a lookup loop billions of times.
QVector<int> listedDrives();
// "CID" as decoded text; the registry's value names are made of it.
QString cidText();
int cid();
QStringList vendorIds(); // "VID"
QStringList usbProductIds(); // "USB_PID"
// "Wireless_PID", "Wireless2_PID", "Wireless4_PID" or "Wireless8_PID" for receiver
// class 1, 2, 4 or 8; empty for any other class.
QStringList wirelessProductIds(int receiverClass);
int interfaceId();
int deviceId();
int showBatteryValue();
int transition();

enum class SkinColor {
    Label, // "LabelColor"
    Button, // "ButtonColor"
    LineEdit, // "LinEditColor"
    LineEditSecond, // "LinEditColorSecond"
    Slider, // "SliderColor"
    ComboText, // "ComboxTextColor"
    ComboSelect, // "ComboxSelectColor"
    ComboBackground, // "ComboxBackGroundColor"
};
// The colour as the bare "r,g,b" text that style sheets are built from. A list of
// fewer than three items falls back to white instead of reading past the list.
QString colorTriple(SkinColor color);
// The same colour as "rgb(r,g,b)".
QString colorRgb(SkinColor color);

// [Drive<driveIndex + 1>]
// "MID" as text, as the registry's value names use it.
QString midText(int driveIndex);
int mid(int driveIndex);
QString mouseModel(int driveIndex); // "MM"
// The key of the receiver's firmware model name for a rate code: "DM", "D2M", "D4M"
// or "D8M" for 1, 2, 4 or 8; empty for any other code.
QString receiverModelKey(int rateCode);
// The receiver's firmware model name for a rate code; empty for any other code.
QString receiverModel(int driveIndex, int rateCode);
QString sensor(int driveIndex);
int dpiMaxGrade(int driveIndex);
int xIn1(int driveIndex);
QStringList dpiRange(int driveIndex);
QStringList dpiColor(int driveIndex);
QStringList dpiGrade(int driveIndex);
int keyNumber(int driveIndex);
// "KeyParam<key>", key 1 to 6: the default function of that key.
QStringList keyParam(int driveIndex, int key);
// The items of "Adveanced"; a missing or empty item reads as -1, the model has none.
int longRangeDefault(int driveIndex); // item 0: 0 off, 1 on
int statusLedDefault(int driveIndex); // item 1: 1 to 3
} // namespace ConfigTable
