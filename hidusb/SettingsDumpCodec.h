#pragma once

#include "FlashDataMap.h"

#include <QByteArray>

// The mouse's settings dump: the 10448-byte image packed into the 6912 bytes the
// mouse keeps and sends on a full read.
//
// Layout: bytes 0-1 "VD", byte 2 format 1, byte 3 zero; bytes 4..979 the image
// bytes 0..975 as they stand (header, key functions, key-event records); bytes
// 980-981 the length of the macro stream (u16 LE); then the macro stream; zeros to
// the end. The stream holds the 16 macro records in order, each as
//   name length byte, n = name bytes up to the last non-zero one, those n bytes,
//   event count byte, e = events up to the last non-zero one, those e events,
// and every event as a tag byte plus only the bytes it needs:
//   tag bits 0-1 code width (0 none, 1 one byte, 2 two bytes), bits 2-3 delay width
//   (0 none, 1 one, 2 two, 3 four bytes), bit 4 action, bits 5-7 type.
// An event whose action is above 1 or type above 7 is stored raw after tag 0x03.
// Every byte is kept; only an image whose macros do not fit (see README) is refused.
namespace SettingsDumpCodec
{
constexpr int HeaderBytes = 4;
constexpr int PlainBytes = 976; // image bytes kept as they stand
constexpr int StreamLengthAt = HeaderBytes + PlainBytes;
constexpr int StreamAt = StreamLengthAt + 2;
constexpr int StreamRoom = SettingsDumpSize - StreamAt;

// False when the macro records do not fit into the dump; *dump is then untouched.
bool encode(const FlashDataMap &image, QByteArray *dump);
// False when the dump is not one of ours or is damaged; *image is then untouched.
bool decode(const uint8_t *dump, int length, FlashDataMap *image);
} // namespace SettingsDumpCodec
