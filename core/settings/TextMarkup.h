#pragma once

#include <QString>

// Texts of the language files and Net.xml reach labels that take rich text when a
// text looks like it. Of the markup only what a text may need is kept: line breaks
// (<br>) and colour (<font color=...>, </font>); every other tag is dropped, keeping
// the words around it, so no text can make a label lay out nested tables or load a
// picture from a path.
namespace TextMarkup
{
QString limit(const QString &text);
} // namespace TextMarkup
