#pragma once

#include "hidusb/FlashDataMap.h"

#include <QString>
#include <QStringList>
#include <QVector>

class SensorTable;

// One of the multimedia functions of the key page: a usage of the HID consumer
// page and the function-panel button that assigns it. The low bytes of the 18
// usages all differ, so the low byte alone selects a function.
struct ConsumerKey {
    int usage;
    const char *button;
};

// Conversions between key functions and the records the mouse keeps: key names
// and HID usages, combination and multimedia key-event records, DPI-lock codes.
// Pure functions, shared by the key page, the macro editor and the tests.
class KeyCodec
{
public:
    // A key-event record holds six events: three keys pressed, then released.
    static constexpr int MaxCombinationKeys = KeyEventsRecord::MaxEvents / 2;
    static constexpr int EventDelayMs = 10;

    // Name of a key-event code (its low byte) of the given KeyEventType; empty when the code has none.
    static QString KeyNameFromCode(int code, int type);

    // Sets type and code of event i of a macro record from a macro step name:
    // key name, side-specific modifier ("LCtrl" ...) or mouse-button name. An
    // unknown name gives type Keyboard and leaves the code as it was. Action and
    // delay are the caller's; an index outside the record changes nothing.
    static void PutMacroKeyEvent(const QString &name, int i, MacroRecord &record);

    // The names of a combination text split at every "+", empty names kept (so empty
    // text is one empty name), "Num+" being one name: the one splitter of such texts.
    static QStringList SplitKeyNames(const QString &text);
    // The names SplitKeyNames gives, cut to the first three: more do not fit a
    // key-event record.
    static QStringList CombinationNames(const QString &text);
    // Whether a combination text names at least one key and every name it stores is
    // a modifier or a key name: any other name would be stored as usage 0.
    static bool IsCombinationText(const QString &text);
    // The record of a combination text such as "Ctrl+Shift+A". `key` is not used.
    static KeyEventsRecord BuildKeyCombination(int key, const QString &text);
    // Fills press event i and release event 2n-1-i for one name of an n-name
    // combination; i or n outside the record's room leave the record unchanged.
    static KeyEventsRecord PutCombinationKey(const QString &name, int i, int n, KeyEventsRecord record);
    // The label of a combination record: the names of its presses joined by "+".
    // The press count comes from the device, so it is capped at the record's room.
    static QString CombinationText(const KeyEventsRecord &record);

    // The 18 multimedia functions in the order of the function panel.
    static const QVector<ConsumerKey> &ConsumerKeys();
    // The multimedia function of a usage low byte; null for any other value.
    static const ConsumerKey *FindConsumerKey(int selector);
    // The multimedia record of a consumer usage: press and release, 10 ms each.
    static KeyEventsRecord BuildConsumerKey(int usage);
    // A record whose first event is a consumer usage plays a multimedia function.
    static bool IsConsumerRecord(const KeyEventsRecord &record);
    // The multimedia function a record plays: a consumer event whose full usage is one
    // of the 18; null for a combination, even one whose first code shares a low byte.
    static const ConsumerKey *ConsumerKeyOf(const KeyEventsRecord &record);

    // DPI-lock code (KeyFunction::p1) of a DPI for the sensor, by its register
    // table or by 50 DPI per step. -1 when no code fits the one-byte p1: the
    // caller then stores nothing.
    static int DpiToSensorCode(const SensorTable &table, const QString &sensorId, int dpi);
    // DPI of a stored DPI-lock code; 0 when the sensor's table does not know the code.
    static int SensorCodeToDpi(const SensorTable &table, const QString &sensorId, int code);
};
