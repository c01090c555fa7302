#include "core/settings/TextMarkup.h"

#include <QRegularExpression>

namespace
{
bool isColourValue(const QString &value)
{
    static const QRegularExpression colour(QStringLiteral("^#?[A-Za-z0-9]{1,20}$"));
    return colour.match(value).hasMatch();
}

// The allowed form of a tag, or an empty text when the tag goes.
QString allowedTag(const QString &tag)
{
    static const QRegularExpression lineBreak(QStringLiteral("^<\\s*br\\s*/?\\s*>$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fontEnd(QStringLiteral("^<\\s*/\\s*font\\s*>$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression font(QStringLiteral("^<\\s*font\\s+color\\s*=\\s*([\"']?)([^\"'\\s>]*)\\1\\s*>$"),
        QRegularExpression::CaseInsensitiveOption);
    if (lineBreak.match(tag).hasMatch())
        return QStringLiteral("<br>");
    if (fontEnd.match(tag).hasMatch())
        return QStringLiteral("</font>");
    const QRegularExpressionMatch m = font.match(tag);
    if (m.hasMatch() && isColourValue(m.captured(2)))
        return QStringLiteral("<font color=\"%1\">").arg(m.captured(2));
    return QString();
}
} // namespace

QString TextMarkup::limit(const QString &text)
{
    if (!text.contains(QLatin1Char('<')))
        return text;
    QString out;
    out.reserve(text.size());
    // The next ">" at or after i, found once: looked for again from every "<", a text of
    // unclosed tags would be searched to its end once per tag.
    int close = -2;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('<')) {
            out += c;
            ++i;
            continue;
        }
        if (close != -1 && close < i)
            close = text.indexOf(QLatin1Char('>'), i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        const bool looksLikeTag = next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!')
            || next == QLatin1Char('?');
        if (!looksLikeTag) {
            out += c; // "a < b" stays
            ++i;
            continue;
        }
        if (close < 0) {
            ++i; // an unclosed tag loses its "<", so no parser takes the rest for one
            continue;
        }
        out += allowedTag(text.mid(i, close - i + 1));
        i = close + 1;
    }
    return out;
}
