#pragma once

#include "hidusb/FlashDataMap.h"

#include <QList>

// The settings writers: the only code on the GUI side that changes the global settings
// image; each patches its fields through SettingsImage and sends the whole image to
// the opened device. Arguments are ints of which only the low 8 bits are stored.
//
// Every writer returns true only when the device was online and took the image.
// Offline, nothing is stored; a failed send puts the patched bytes back. Either way
// the offline notice is raised (SigMouseOffLineo(0)) unless a page is filling its
// controls, and the caller puts its control back. A key or stage index outside the
// image is refused with false, without a notice, and so is every write while the
// image is not the opened mouse's own for the profile it has now: another device is
// being opened, the mouse left the image's profile or cleared its settings, and its
// own image is being read. The write goes to the device the library is bound to, and
// only when that is the opened one.

// The online test alone, with the offline notice.
bool CheckDeviceOnLine();

bool SetFlashReportRate(int code);
bool SetFlashCurrentDPI(int stage);
// The current stage on show written again: refused, as the stage swap below is, while the
// mouse has reported a stage of its own that is not read yet, which it would undo.
bool SetFlashCurrentDPIShown(int stage);
bool SetFlash20KFps(int on);
bool SetFlashLOD(int code);
bool SetFlashDebounce(int ms);
bool SetFlashMotionSync(int on);
bool SetFlashSleepTime(int code);
bool SetFlashStraightLine(int on);
bool SetFlashRippleControl(int on);
bool SetFlashMovingOffLight(int on);
bool SetFlashPerformance(int on);
bool SetFlashPerformanceTime(int code);
bool SetFlashSensorMode(int mode);
bool SetFlashAngleTune(int angle);

bool SetFlashDPIValue(int stage, int xCode, int yCode, int range);
bool SetFlashDPIColor(int stage, int r, int g, int b);
// The number of DPI stages, 1..8.
bool SetFlashDPIStageCount(int count);
// Stage i takes first and stage j takes second; n becomes the current stage and
// n + 1 the stage count. Built around the current stage on show: refused while the mouse
// has reported a stage of its own that is not read yet.
bool SetFlashDPIStageSwap(const DpiStage &first, const DpiStage &second, int j, int i, int n);
// Mode 0 only switches the indicator off; the effect byte keeps its value.
bool SetFlashDPILedMode(int mode);
bool SetFlashDPILedBright(int brightness);
bool SetFlashDPILedSpeed(int speed);

// Mode 0 only switches the light off; the mode byte keeps its value.
bool SetFlashLightMode(int mode);
bool SetFlashLightRGB(int r, int g, int b);
bool SetFlashLightSpeed(int value);
bool SetFlashLightBright(int value);

bool SetFlashKey(int key, int kind, int p1, int p2);
bool SetFlashKeyEvents(int key, const KeyFunction &function, const KeyEventsRecord &events);
bool SetFlashKeyMacro(int key, const KeyFunction &function, const MacroRecord &macro);
// The listed keys' function, key events and macro record as `from` holds them, in one
// write: the device takes every key or none.
bool SetFlashKeyRecords(const FlashDataMap &from, const QList<int> &keys);

// Sends the image unchanged, without the online test; for panels whose own device
// call has just succeeded.
void SendFlashData();

// The settings import: sends image whole, without the online test. Only when the
// device took it does it become the image; otherwise nothing changes and false
// tells the caller to raise the offline notice.
bool SetFlashImage(const FlashDataMap &image);
