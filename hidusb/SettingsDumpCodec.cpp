/*
 * Packs a settings image into the fixed-size dump and unpacks it again. encode() builds the macro
 * stream first, since its size decides whether the image fits, and only then puts the dump
 * together. decode() goes the same way back through a StreamReader, filling a local image that is
 * handed over once the whole stream is used up. The append and read helpers mirror each other, so
 * a change to one side needs the same change to the other.
 */
#include "SettingsDumpCodec.h"

#include <cstring>

namespace SettingsDumpCodec
{
namespace
{

    // Code widths go no higher than 2, which leaves the value 3 in the low bits free to mark a raw
    // event.
    constexpr uint8_t RawEventTag = 0x03;

    int widthOfCode(uint16_t code)
    {
        return code == 0 ? 0 : (code <= 0xFF ? 1 : 2);
    }

    int delayWidthCode(uint32_t delay)
    {
        if (delay == 0)
            return 0;
        if (delay <= 0xFF)
            return 1;
        if (delay <= 0xFFFF)
            return 2;
        // Three-byte delays are stored in four: 70000 (0x11170) gives code 3, which delayBytes()
        // turns into 4.
        return 3;
    }

    int delayBytes(int widthCode)
    {
        static const int bytes[4] = { 0, 1, 2, 4 };
        return bytes[widthCode & 3];
    }

    void appendLittleEndian(QByteArray &out, uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
    }

    bool isZero(const void *data, size_t size)
    {
        const uint8_t *p = static_cast<const uint8_t *>(data);
        for (size_t i = 0; i < size; ++i) {
            if (p[i])
                return false;
        }
        return true;
    }

    void appendEvent(QByteArray &out, const KeyEvent &event)
    {
        // The tag has one bit for action and three for type; larger values don't fit, so the event
        // is stored whole.
        if (event.action > 1 || event.type > 7) {
            out.append(char(RawEventTag));
            out.append(reinterpret_cast<const char *>(&event), sizeof(KeyEvent));
            return;
        }
        const int codeWidth = widthOfCode(event.code);
        const int delayCode = delayWidthCode(event.delay);
        // Code 4, delay 300, action 1, type 1: 1 | 8 | 16 | 32 = 0x39, followed by 04 and 2C 01,
        // four bytes in all.
        out.append(char(codeWidth | (delayCode << 2) | (event.action << 4) | (event.type << 5)));
        appendLittleEndian(out, event.code, codeWidth);
        appendLittleEndian(out, event.delay, delayBytes(delayCode));
    }

    void appendMacro(QByteArray &out, const MacroRecord &macro)
    {
        out.append(char(macro.nameLength));
        // The trimmed count is separate from nameLength, because non-zero bytes may stand past the
        // length the record claims.
        int nameBytes = MacroRecord::MaxNameBytes;
        while (nameBytes > 0 && macro.name[nameBytes - 1] == 0)
            --nameBytes;
        out.append(char(nameBytes));
        out.append(macro.name, nameBytes);
        out.append(char(macro.eventCount));
        int events = MacroRecord::MaxEvents;
        // Only trailing zero events are dropped; one in the middle stays as a single zero tag, so
        // later events keep their index.
        while (events > 0 && isZero(&macro.events[events - 1], sizeof(KeyEvent)))
            --events;
        out.append(char(events));
        for (int i = 0; i < events; ++i)
            appendEvent(out, macro.events[i]);
    }

    // Reads the stream with every length checked against its end.
    class StreamReader
    {
    public:
        StreamReader(const uint8_t *data, int length)
            : m_data(data)
            , m_length(length)
        {
        }
        bool take(int bytes, const uint8_t **at)
        {
            // A failed take leaves the position alone. Zero bytes succeed even at the end, which
            // empty names, codes and delays rely on.
            if (bytes < 0 || m_pos + bytes > m_length)
                return false;
            *at = m_data + m_pos;
            m_pos += bytes;
            return true;
        }
        bool byte(uint8_t *value)
        {
            const uint8_t *at = nullptr;
            if (!take(1, &at))
                return false;
            *value = *at;
            return true;
        }
        bool littleEndian(int bytes, uint32_t *value)
        {
            const uint8_t *at = nullptr;
            if (!take(bytes, &at))
                return false;
            *value = 0;
            for (int i = 0; i < bytes; ++i)
                *value |= uint32_t(at[i]) << (8 * i);
            return true;
        }
        bool atEnd() const { return m_pos == m_length; }

    private:
        const uint8_t *m_data;
        int m_length;
        int m_pos = 0;
    };

    bool readEvent(StreamReader &in, KeyEvent *event)
    {
        uint8_t tag = 0;
        if (!in.byte(&tag))
            return false;
        std::memset(event, 0, sizeof(KeyEvent));
        if ((tag & 3) == RawEventTag) {
            const uint8_t *raw = nullptr;
            // A raw tag must be exactly 0x03; the encoder sets no other bits with it.
            if (tag != RawEventTag || !in.take(sizeof(KeyEvent), &raw))
                return false;
            std::memcpy(event, raw, sizeof(KeyEvent));
            return true;
        }
        uint32_t code = 0;
        uint32_t delay = 0;
        if (!in.littleEndian(tag & 3, &code) || !in.littleEndian(delayBytes((tag >> 2) & 3), &delay))
            return false;
        event->action = (tag >> 4) & 1;
        event->type = tag >> 5;
        event->code = uint16_t(code);
        event->delay = delay;
        return true;
    }

    bool readMacro(StreamReader &in, MacroRecord *macro)
    {
        // Zeroing brings back the name bytes and events that were trimmed off.
        std::memset(macro, 0, sizeof(MacroRecord));
        uint8_t nameBytes = 0;
        const uint8_t *name = nullptr;
        // nameBytes is checked against the record's array as well as the stream, since the count
        // byte can hold up to 255.
        if (!in.byte(&macro->nameLength) || !in.byte(&nameBytes) || nameBytes > MacroRecord::MaxNameBytes
            || !in.take(nameBytes, &name))
            return false;
        std::memcpy(macro->name, name, nameBytes);
        uint8_t events = 0;
        if (!in.byte(&macro->eventCount) || !in.byte(&events) || events > MacroRecord::MaxEvents)
            return false;
        for (int i = 0; i < events; ++i) {
            if (!readEvent(in, &macro->events[i]))
                return false;
        }
        return true;
    }

} // namespace

bool encode(const FlashDataMap &image, QByteArray *dump)
{
    QByteArray stream;
    for (const MacroRecord &macro : image.macro)
        appendMacro(stream, macro);
    // With a 6912-byte dump, 6912 - 982 leaves 5930 bytes for the stream, a length that also fits
    // the two length bytes.
    if (stream.size() > StreamRoom)
        return false;
    // Filled with zeros, so byte 3 and the rest after the stream need no writing.
    QByteArray out(SettingsDumpSize, '\0');
    out[0] = 'V';
    out[1] = 'D';
    out[2] = 1;
    std::memcpy(out.data() + HeaderBytes, image.bytes(), PlainBytes);
    out[StreamLengthAt] = char(stream.size() & 0xFF);
    out[StreamLengthAt + 1] = char(stream.size() >> 8);
    std::memcpy(out.data() + StreamAt, stream.constData(), size_t(stream.size()));
    *dump = out;
    return true;
}

bool decode(const uint8_t *dump, int length, FlashDataMap *image)
{
    if (!dump || !image || length < SettingsDumpSize || dump[0] != 'V' || dump[1] != 'D' || dump[2] != 1)
        return false;
    const int streamLength = dump[StreamLengthAt] | (dump[StreamLengthAt + 1] << 8);
    // Checked before the reader is set up, since StreamReader takes the length as given.
    if (streamLength > StreamRoom)
        return false;
    FlashDataMap decoded;
    std::memcpy(decoded.bytes(), dump + HeaderBytes, PlainBytes);
    StreamReader in(dump + StreamAt, streamLength);
    for (MacroRecord &macro : decoded.macro) {
        if (!readMacro(in, &macro))
            return false;
    }
    // Bytes left over mean that the length and the records disagree, so the dump is refused.
    if (!in.atEnd())
        return false;
    *image = decoded;
    return true;
}

} // namespace SettingsDumpCodec
