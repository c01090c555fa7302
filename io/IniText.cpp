#include "io/IniText.h"

#include <QSet>

namespace
{
// A run of plain bytes inside a key or value. Qt 5's QString::fromUtf8 takes a
// byte-order mark at the start of the bytes it is given for a file's mark and drops it,
// so a run that starts with U+FEFF (after an escape or a "%XX") would lose it: the mark
// it drops is one put before the run, and every other byte decodes as fromUtf8 decodes it.
QString decodeText(const QByteArray &bytes, bool utf8)
{
    if (!utf8)
        return QString::fromLatin1(bytes);
    static const QByteArray Mark("\xEF\xBB\xBF");
    return QString::fromUtf8(bytes.startsWith(Mark) ? Mark + bytes : bytes);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A key or section name: "%XX" and "%UXXXX" stand for characters, "\" for "/".
QString unescapedKey(const QByteArray &raw, bool utf8)
{
    QString key;
    QByteArray run; // plain bytes, decoded together so UTF-8 sequences stay whole
    const auto flush = [&] {
        key += decodeText(run, utf8);
        run.clear();
    };
    for (int i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c == '\\') {
            run += '/';
        } else if (c == '%' && i + 2 < raw.size() + 0 && raw.at(i + 1) == 'U' && i + 5 < raw.size()
            && isHexDigit(raw.at(i + 2)) && isHexDigit(raw.at(i + 3)) && isHexDigit(raw.at(i + 4))
            && isHexDigit(raw.at(i + 5))) {
            flush();
            key += QChar(ushort(raw.mid(i + 2, 4).toUInt(nullptr, 16)));
            i += 5;
        } else if (c == '%' && i + 2 < raw.size() && isHexDigit(raw.at(i + 1)) && isHexDigit(raw.at(i + 2))) {
            flush();
            key += QChar(ushort(raw.mid(i + 1, 2).toUInt(nullptr, 16)));
            i += 2;
        } else {
            run += c;
        }
    }
    flush();
    return key;
}

QByteArray escapedKey(const QString &key, bool utf8)
{
    QByteArray out;
    for (const QChar ch : key) {
        const ushort u = ch.unicode();
        if (u == '/') {
            out += '\\';
        } else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
            || u == '-' || u == '.' || u == ' ') {
            out += char(u);
        } else if (u <= 0xFF) {
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        } else {
            out += "%U" + QByteArray::number(u, 16).rightJustified(4, '0').toUpper();
        }
    }
    Q_UNUSED(utf8)
    return out;
}

// The items of a raw value: quotes, backslash escapes and commas as the stores
// write them. isList tells "a,b" (and "a,") from a single text.
QStringList unescapedItems(const QByteArray &raw, bool utf8, bool *isList)
{
    QStringList items;
    QString current;
    QByteArray run;
    bool quoted = false; // inside "..."
    bool currentQuoted = false;
    int keepTo = 0; // trailing spaces of an unquoted item past this length go
    *isList = false;
    const auto flush = [&] {
        current += decodeText(run, utf8);
        run.clear();
    };
    const auto endItem = [&] {
        flush();
        if (!currentQuoted) {
            int end = current.size();
            while (end > keepTo && (current.at(end - 1) == QLatin1Char(' ') || current.at(end - 1) == QLatin1Char('\t')))
                --end;
            current.truncate(end);
        }
        items.append(current);
        current.clear();
        currentQuoted = false;
        keepTo = 0;
    };
    int i = 0;
    const int n = raw.size();
    const auto skipSpaces = [&] {
        while (i < n && (raw.at(i) == ' ' || raw.at(i) == '\t'))
            ++i;
    };
    skipSpaces();
    while (i < n) {
        const char c = raw.at(i);
        if (c == '"') {
            flush();
            quoted = !quoted;
            currentQuoted = true;
            ++i;
        } else if (c == '\\' && i + 1 < n) {
            flush();
            const char e = raw.at(i + 1);
            i += 2;
            switch (e) {
            case 'a': current += QLatin1Char('\a'); break;
            case 'b': current += QLatin1Char('\b'); break;
            case 'f': current += QLatin1Char('\f'); break;
            case 'n': current += QLatin1Char('\n'); break;
            case 'r': current += QLatin1Char('\r'); break;
            case 't': current += QLatin1Char('\t'); break;
            case 'v': current += QLatin1Char('\v'); break;
            case 'x': {
                uint code = 0;
                int digits = 0;
                while (i < n && isHexDigit(raw.at(i)) && digits < 4) {
                    code = code * 16 + uint(QByteArray(1, raw.at(i)).toUInt(nullptr, 16));
                    ++i;
                    ++digits;
                }
                current += QChar(ushort(code));
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    uint code = uint(e - '0');
                    int digits = 1;
                    while (i < n && raw.at(i) >= '0' && raw.at(i) <= '7' && digits < 3) {
                        code = code * 8 + uint(raw.at(i) - '0');
                        ++i;
                        ++digits;
                    }
                    current += QChar(ushort(code));
                } else {
                    current += decodeText(QByteArray(1, e), utf8);
                }
            }
            keepTo = current.size();
        } else if (c == ',' && !quoted) {
            endItem();
            *isList = true;
            ++i;
            skipSpaces();
        } else {
            run += c;
            ++i;
        }
    }
    endItem();
    return items;
}

// Escapes a text the way the stores write it; quoted when it holds a separator or
// starts or ends with a space.
QByteArray escapedText(const QString &text, bool utf8)
{
    QString value = text;
    if (value.startsWith(QLatin1Char('@')))
        value.prepend(QLatin1Char('@'));
    QByteArray out;
    bool needsQuotes = false;
    bool escapeNextIfHex = false;
    for (int i = 0; i < value.size(); ++i) {
        const QChar qc = value.at(i);
        const ushort ch = qc.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfHex && ch < 0x80 && isHexDigit(char(ch))) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (ch) {
        case 0: out += "\\0"; escapeNextIfHex = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (utf8 && qc.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
                // A character beyond the basic plane is one UTF-8 sequence: its halves
                // encoded one by one would each become "?".
                out += value.mid(i, 2).toUtf8();
                ++i;
            } else if (ch <= 0x1F || (ch >= 0x7F && !utf8) || qc.isSurrogate()) {
                // A lone half has no UTF-8 form; escaped, it reads back as it was.
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfHex = true;
            } else if (utf8) {
                out += QString(qc).toUtf8();
            } else {
                out += char(ch);
            }
        }
    }
    if (needsQuotes || (!out.isEmpty() && (out.startsWith(' ') || out.endsWith(' '))))
        out = '"' + out + '"';
    return out;
}

// A line ends in an escape when it ends in an odd run of backslashes: "\\" is an
// escaped backslash, "\" before the line end joins the next line.
bool endsInEscape(const QByteArray &line)
{
    int run = 0;
    while (run < line.size() && line.at(line.size() - 1 - run) == '\\')
        ++run;
    return run % 2 == 1;
}

QString fullKey(const QString &group, const QString &key)
{
    return group.isEmpty() ? key : group + QLatin1Char('/') + key;
}
} // namespace

IniText IniText::parse(const QByteArray &bytes, bool utf8)
{
    IniText ini;
    ini.m_utf8 = utf8;
    // Lines, with a backslash before the line end joining the next one.
    QVector<QByteArray> lines;
    QByteArray line;
    // A byte-order mark that an editor put before the first group is not part of its
    // name; it is not written back.
    const int start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (int i = start; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
                ++i;
            if (endsInEscape(line)) {
                line.chop(1);
                continue;
            }
            lines.append(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // A lone backslash at the very end escapes nothing; kept, it would join the next
    // line once the file is written again.
    if (endsInEscape(line))
        line.chop(1);
    lines.append(line);

    Section *section = nullptr;
    for (const QByteArray &rawLine : qAsConst(lines)) {
        const QByteArray text = rawLine.trimmed();
        if (text.isEmpty() || text.startsWith(';'))
            continue;
        if (text.startsWith('[')) {
            const int close = text.indexOf(']');
            QString name = unescapedKey(text.mid(1, close < 0 ? -1 : close - 1), utf8).trimmed();
            if (name.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
                name.clear();
            else if (name == QLatin1String("%General"))
                name = QStringLiteral("General");
            ini.m_sections.append(Section { name, {} });
            section = &ini.m_sections.last();
            continue;
        }
        const int equals = text.indexOf('=');
        if (equals <= 0)
            continue;
        if (!section) {
            ini.m_sections.append(Section { QString(), {} });
            section = &ini.m_sections.last();
        }
        const QString key = unescapedKey(text.left(equals).trimmed(), utf8);
        if (!key.isEmpty())
            section->entries.append(Entry { key, text.mid(equals + 1) });
    }
    ini.reindex();
    return ini;
}

void IniText::reindex()
{
    m_index.clear();
    // In file order, so that the last definition of a key is the one kept.
    for (int s = 0; s < m_sections.size(); ++s) {
        const Section &section = m_sections.at(s);
        for (int e = 0; e < section.entries.size(); ++e)
            m_index.insert(fullKey(section.name, section.entries.at(e).key), qMakePair(s, e));
    }
}

const IniText::Entry *IniText::find(const QString &group, const QString &key) const
{
    const auto found = m_index.constFind(fullKey(group, key));
    if (found == m_index.constEnd())
        return nullptr;
    return &m_sections.at(found->first).entries.at(found->second);
}

std::optional<QStringList> IniText::items(const QString &group, const QString &key) const
{
    const Entry *entry = find(group, key);
    if (!entry)
        return std::nullopt;
    bool isList = false;
    QStringList items = unescapedItems(entry->raw, m_utf8, &isList);
    for (QString &item : items) {
        if (item.startsWith(QLatin1String("@@")))
            item.remove(0, 1);
        else if (item.startsWith(QLatin1Char('@')))
            return std::nullopt; // a typed value; we store only text
    }
    return items;
}

QString IniText::text(const QString &group, const QString &key) const
{
    const auto values = items(group, key);
    return values ? values->join(QLatin1Char(',')) : QString();
}

bool IniText::contains(const QString &group, const QString &key) const
{
    return find(group, key) != nullptr;
}

QStringList IniText::groups() const
{
    QStringList names;
    QSet<QString> listed;
    for (const Section &section : m_sections) {
        for (const Entry &entry : section.entries) {
            const QString path = fullKey(section.name, entry.key);
            const int slash = path.indexOf(QLatin1Char('/'));
            if (slash <= 0)
                continue;
            const QString name = path.left(slash);
            if (!listed.contains(name)) {
                listed.insert(name);
                names.append(name);
            }
        }
    }
    return names;
}

void IniText::setText(const QString &group, const QString &key, const QString &text)
{
    // Any other spelling of the same key would hide the new value.
    removeEntries(group, key);
    append(group, Entry { key, escapedText(text, m_utf8) });
    reindex();
}

void IniText::remove(const QString &group, const QString &key)
{
    removeEntries(group, key);
    reindex();
}

void IniText::append(const QString &group, const Entry &entry)
{
    for (Section &section : m_sections) {
        if (section.name == group) {
            section.entries.append(entry);
            return;
        }
    }
    m_sections.append(Section { group, { entry } });
}

void IniText::removeEntries(const QString &group, const QString &key)
{
    const QString wanted = fullKey(group, key);
    for (Section &section : m_sections) {
        for (int e = section.entries.size() - 1; e >= 0; --e) {
            if (fullKey(section.name, section.entries.at(e).key) == wanted)
                section.entries.remove(e);
        }
    }
}

void IniText::clear()
{
    m_sections.clear();
    m_index.clear();
}

QByteArray IniText::serialize() const
{
    QByteArray out;
    for (const Section &section : m_sections) {
        if (section.entries.isEmpty())
            continue;
        if (!out.isEmpty())
            out += '\n';
        out += '[';
        out += section.name.isEmpty() ? QByteArray("General")
            : section.name == QLatin1String("General") ? QByteArray("%General")
                                                        : escapedKey(section.name, m_utf8);
        out += "]\n";
        for (const Entry &entry : section.entries) {
            out += escapedKey(entry.key, m_utf8) + '=' + entry.raw;
            // A value ending in a lone backslash (it stood before blanks) would join the
            // next line: doubled, it reads the same and ends nothing.
            if (endsInEscape(entry.raw))
                out += '\\';
            out += '\n';
        }
    }
    return out;
}
