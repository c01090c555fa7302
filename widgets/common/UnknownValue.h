#pragma once

#include <QLatin1String>
#include <QString>

// What a label shows for a value the opened mouse has not told yet (asleep or out of
// range): a mark, not a word, so no language needs its own. Its length is given: a
// constant expression cannot count the characters itself (strlen) with every compiler.
constexpr QLatin1String UnknownValue("--", 2);

// A value as a label shows it, the mark for none.
inline QString valueOrUnknown(const QString &value)
{
    return value.isEmpty() ? QString(UnknownValue) : value;
}

// A label's text as the value it shows: the mark stands for none.
inline QString shownValue(const QString &text)
{
    return text == UnknownValue ? QString() : text;
}
