#pragma once

#include <QByteArrayView>

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Scanning primitives shared by the line reader and the field splitter, on
// UTF-8 text: every character they look for is ASCII, so no byte they find
// lies inside a longer character.
// A field that begins with '"' is quoted: it runs to the next '"' that is not
// doubled, and separators and line breaks inside it belong to the field.
namespace DelimitedScan {

constexpr char quote = '"';

// The first `c` at or after `from`; text.size() when there is none.
inline qsizetype findChar(QByteArrayView text, char c, qsizetype from)
{
    if (from >= text.size())
        return text.size();
    const void* found = std::memchr(text.data() + from, c, size_t(text.size() - from));
    return found ? static_cast<const char*>(found) - text.data() : text.size();
}

// The first CR LF at or after `from`; text.size() when there is none.
inline qsizetype findLineBreak(QByteArrayView text, qsizetype from)
{
    for (;;) {
        const qsizetype cr = findChar(text, '\r', from);
        if (cr >= text.size())
            return text.size();
        if (cr + 1 < text.size() && text[cr + 1] == '\n')
            return cr;
        from = cr + 1;
    }
}

// The first separator inside [from, end); `end` when there is none. An empty
// separator never matches, so the whole range stays one field.
inline qsizetype findSeparator(QByteArrayView text, QByteArrayView separator, qsizetype from,
                               qsizetype end)
{
    if (separator.size() == 1) {
        // Fields are short: sixteen bytes compared at once, without the
        // setting up of a library search.
        const char* chars = text.data();
        const char wanted = separator[0];
#ifdef __SSE2__
        const __m128i repeated = _mm_set1_epi8(wanted);
        for (; end - from >= 16; from += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + from));
            if (const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, repeated)))
                return from + __builtin_ctz(unsigned(hits));
        }
#endif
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
inline qsizetype findClosingQuote(QByteArrayView text, qsizetype from)
{
    for (;;) {
        const qsizetype q = findChar(text, quote, from);
        if (q >= text.size())
            return text.size();
        if (q + 1 < text.size() && text[q + 1] == quote) {
            from = q + 2;
            continue;
        }
        return q;
    }
}

}  // namespace DelimitedScan
