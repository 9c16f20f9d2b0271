#pragma once

#include <QStringView>

// Scanning primitives shared by the line reader and the field splitter.
// A field that begins with '"' is quoted: it runs to the next '"' that is not
// doubled, and separators and line breaks inside it belong to the field.
namespace DelimitedScan {

constexpr char16_t quote = u'"';

// The first CR LF at or after `from`; text.size() when there is none.
inline qsizetype findLineBreak(QStringView text, qsizetype from)
{
    for (;;) {
        const qsizetype cr = text.indexOf(u'\r', from);
        if (cr < 0)
            return text.size();
        if (cr + 1 < text.size() && text[cr + 1] == u'\n')
            return cr;
        from = cr + 1;
    }
}

// The first separator inside [from, end); `end` when there is none. An empty
// separator never matches, so the whole range stays one field.
inline qsizetype findSeparator(QStringView text, QStringView separator, qsizetype from,
                               qsizetype end)
{
    if (separator.size() == 1) {
        // Fields are short: a plain loop beats setting up a vector search.
        const char16_t* chars = text.utf16();
        const char16_t wanted = separator.utf16()[0];
        while (from < end && chars[from] != wanted)
            ++from;
        return from;
    }
    if (separator.isEmpty() || end - from < separator.size())
        return end;
    const qsizetype found = text.sliced(from, end - from).indexOf(separator);
    return found < 0 ? end : from + found;
}

// The quote that closes a quoted field whose content starts at `from`;
// text.size() when the quote is never closed.
inline qsizetype findClosingQuote(QStringView text, qsizetype from)
{
    for (;;) {
        const qsizetype q = text.indexOf(quote, from);
        if (q < 0)
            return text.size();
        if (q + 1 < text.size() && text[q + 1] == quote) {
            from = q + 2;
            continue;
        }
        return q;
    }
}

}  // namespace DelimitedScan
