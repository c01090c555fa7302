#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// INI text in the layout the settings stores of this program have always had (groups in
// brackets, "key=value", quoted and escaped values, comma lists, "[General]" for keys
// outside a group), parsed from bytes. Every value stays text: a typed value such as
// "@Variant(...)" is never decoded, it reads as missing. The values of keys nobody
// changes are written back byte for byte.
class IniText
{
public:
    // utf8: the file's text is UTF-8; otherwise Latin-1 with \x escapes beyond it. A
    // UTF-8 byte-order mark at the start is skipped.
    static IniText parse(const QByteArray &bytes, bool utf8);

    // The value's items: one for a plain value, several for a comma list. Missing
    // when the key is absent or holds a value of another type than text.
    std::optional<QStringList> items(const QString &group, const QString &key) const;
    // The value as one text (a list joined by commas); empty when missing.
    QString text(const QString &group, const QString &key) const;
    bool contains(const QString &group, const QString &key) const;
    // The names of the groups holding at least one key.
    QStringList groups() const;

    void setText(const QString &group, const QString &key, const QString &text);
    void remove(const QString &group, const QString &key);
    void clear();
    QByteArray serialize() const;

private:
    struct Entry {
        QString key; // within its section, "/" separated
        QByteArray raw; // the value as it stands in the file
    };
    struct Section {
        QString name; // empty for "[General]"
        QVector<Entry> entries;
    };
    const Entry *find(const QString &group, const QString &key) const;
    // Rebuilt after every change: a table of many keys is looked up as often as a small one.
    void reindex();
    // The changes without the index's rebuild, which their callers do once.
    void append(const QString &group, const Entry &entry);
    void removeEntries(const QString &group, const QString &key);

    bool m_utf8 = true;
    QVector<Section> m_sections;
    // "group/key" -> (section, entry) of the definition that counts, the last one.
    QHash<QString, QPair<int, int>> m_index;
};
