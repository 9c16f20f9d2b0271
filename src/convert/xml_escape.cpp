#include "convert/xml_escape.h"

#include "base/utf8.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
constexpr quint64 bit(int c) { return quint64(1) << c; }
// ASCII that escaping looks at: every control (TAB, LF and CR stay, the
// others XML forbids) and the three markup characters.
constexpr quint64 noticedBelow64 = (bit(32) - 1) | bit('&') | bit('<') | bit('>');

// What takes the place of a character, padded so that it is copied whole.
struct Replacement {
    char text[8];
    int length;
    QByteArrayView view() const { return {text, length}; }
};
constexpr Replacement ampersand{"&amp;", 5}, lessThan{"&lt;", 4}, greaterThan{"&gt;", 4};
constexpr Replacement replacementCharacter{"\xEF\xBF\xBD", 3};

bool noticed(uchar c)
{
    return c >= 0x80 || (c < 64 && (noticedBelow64 & bit(c)));
}

// What escaping makes of the noticed character at p[i]: its bytes, and what
// takes their place, or null when it stays as it is (TAB, LF, CR and
// well-formed UTF-8 that XML allows).
struct Noticed {
    int length;
    const Replacement* replacement;
};
Noticed examine(const uchar* p, qsizetype i, qsizetype size)
{
    const uchar c = p[i];
    if (c < 0x80) {
        if (c == '\t' || c == '\n' || c == '\r')
            return {1, nullptr};
        return {1, c == '&' ? &ampersand : c == '<' ? &lessThan : c == '>' ? &greaterThan : &replacementCharacter};
    }
    // Well-formed but not allowed in XML (U+FFFE, U+FFFF) is replaced whole.
    const int length = Utf8::sequenceLength(p + i, size - i);
    if (length > 0 && !Utf8::isNonCharacter(p + i, length))
        return {length, nullptr};
    return {std::max(1, length), &replacementCharacter};
}

#ifdef __SSE2__
// Sixteen bytes of which the first `n` (1 to 16) are the text's, as
// escaping sees them: how many from the first stay as they are, and
// whether the byte after those has to be examined alone.
struct Look {
    __m128i bytes;
    int plain;
    bool examine;
    unsigned continuations;  // among the plain bytes, one bit each
    unsigned fourByteLeads;
};

int firstBit(unsigned bits)
{
    return __builtin_ctz(bits);
}

// Plain is ASCII from the blank up but "&", "<" and ">", and well-formed
// UTF-8 of two to four bytes. A character whose lead is one of the few with
// a narrower second byte (E0, ED, EF, F0, F4) is examined alone, and so is
// every byte of sixteen that do not hold well-formed UTF-8: every decision
// of this look is one examine() makes too. `ends` says whether the text ends
// after the n bytes, so that a character they cut is cut short.
[[gnu::always_inline]] inline Look look(const uchar* p, int n, bool ends)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned window = (1u << n) - 1;
    // As signed bytes everything from 0x80 up is below zero.
    const auto bits = [&](__m128i hits) { return unsigned(_mm_movemask_epi8(hits)) & window; };
    const auto below = [&](int c) { return bits(_mm_cmplt_epi8(v, _mm_set1_epi8(char(c)))); };
    const auto above = [&](int c) { return bits(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(c)))); };
    const auto is = [&](int c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(char(c))); };
    const unsigned high = bits(v);
    const unsigned special = (below(' ') & ~high) | bits(_mm_or_si128(_mm_or_si128(is('&'), is('<')), is('>')));
    if (!high)
        return {v, special ? firstBit(special) : n, special != 0, 0, 0};
    const unsigned continuations = below(0xC0);
    const unsigned from2 = above(0xC1) & high, from3 = above(0xDF) & high, from4 = above(0xEF) & high;
    const unsigned beyond = above(0xF4) & high;
    const unsigned narrow =
        bits(_mm_or_si128(_mm_or_si128(_mm_or_si128(is(0xE0), is(0xED)), _mm_or_si128(is(0xEF), is(0xF0))), is(0xF4)));
    const unsigned leads2 = from2 & ~from3, leads3 = from3 & ~from4, leads4 = from4 & ~beyond;
    // The bytes the leads call for, past the window too.
    const unsigned needed = ((leads2 | leads3 | leads4) << 1) | ((leads3 | leads4) << 2) | (leads4 << 3);
    if ((high & ~continuations & ~from2) | beyond | narrow | ((continuations ^ needed) & window)) {
        // Only the ASCII in front is sure: the rest goes a character at a time.
        return {v, firstBit(high | special), true, 0, 0};
    }
    // The lead of a character the window's end cuts.
    const unsigned cut = (leads2 & (window ^ (window >> 1))) | (leads3 & (window ^ (window >> 2)))
                         | (leads4 & (window ^ (window >> 3)));
    const unsigned stops = special | cut;
    if (!stops)
        return {v, n, false, continuations, leads4};
    const int plain = firstBit(stops);
    const unsigned kept = (1u << plain) - 1;
    return {v, plain, ends || (special & (1u << plain)), continuations & kept, leads4 & kept};
}

// Set bits among sixteen, without the library call of popcount on baseline x86-64.
int bitCount(unsigned bits)
{
    bits -= (bits >> 1) & 0x5555;
    bits = (bits & 0x3333) + ((bits >> 2) & 0x3333);
    bits = (bits + (bits >> 4)) & 0x0F0F;
    return int((bits + (bits >> 8)) & 0x1F);
}
#endif

// Escaping is one walk over the text, given to a policy that writes what it
// is handed or counts it. Sixteen bytes are looked at a time wherever that
// many may be read, up to `readableEnd` (the text's end, or beyond).
template <class Out>
void escape(Out& out, QByteArrayView text, const char* readableEnd)
{
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    const qsizetype size = text.size();
    if (size == 0)
        return;
    [[maybe_unused]] const qsizetype lookable = readableEnd - text.data() - 16;  // i may be up to this
    qsizetype i = 0;
    while (i < size) {
#ifdef __SSE2__
        if (i <= lookable) {
            const int n = int(std::min<qsizetype>(16, size - i));
            const Look seen = look(p + i, n, i + n == size);
            out.take(seen);
            i += seen.plain;
            if (!seen.examine)
                continue;
        } else
#endif
        {
            out.plain(p, i, size);
            if (i >= size)
                return;
        }
        const Noticed n = examine(p, i, size);
        if (n.replacement)
            out.put(*n.replacement);
        else
            out.put(QByteArrayView(p + i, n.length));
        i += n.length;
    }
}

// A field's value, escaped piece by piece, straight from the text. A piece
// is held back until the next one shows that no character runs across the
// quote between them (only a quote the reading drops can cut one: the value
// read on after its closing quote); the two are escaped joined when one might.
template <class Out>
void escapeField(Out& out, const RawField& field)
{
    const char* const readable = field.readableEnd ? field.readableEnd : field.text.data() + field.text.size();
    if (!field.quoted) {
        escape(out, field.text, readable);
        return;
    }
    QByteArrayView held;
    const char* heldReadable = readable;
    QByteArray joined;
    field.forEachPiece([&](QByteArrayView piece) {
        if (!held.isEmpty() && !piece.isEmpty() && uchar(held.back()) >= 0x80
            && (uchar(piece.front()) & 0xC0) == 0x80) {
            joined = held.toByteArray().append(piece);
            held = joined;
            heldReadable = joined.constData() + joined.size();
            return;
        }
        escape(out, held, heldReadable);
        held = piece;
        heldReadable = readable;
    });
    escape(out, held, heldReadable);
}

struct Writer {
    char* out;
#ifdef __SSE2__
    // All sixteen are stored; what follows the plain ones is written again by what comes next.
    void take(const Look& seen)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), seen.bytes);
        out += seen.plain;
    }
#endif
    void plain(const uchar* p, qsizetype& i, qsizetype size)
    {
        while (i < size && !noticed(p[i]))
            *out++ = char(p[i++]);
    }
    void put(QByteArrayView bytes)
    {
        std::memcpy(out, bytes.data(), size_t(bytes.size()));
        out += bytes.size();
    }
    void put(const Replacement& replacement)
    {
        std::memcpy(out, replacement.text, sizeof replacement.text);
        out += replacement.length;
    }
};

struct Counter {
    TextSize size;
#ifdef __SSE2__
    // Plain bytes hold no LF: a continuation byte makes no unit, the lead of four bytes two.
    void take(const Look& seen)
    {
        size.bytes += seen.plain;
        size.surplus += bitCount(seen.continuations) - bitCount(seen.fourByteLeads);
    }
#endif
    // Plain text is ASCII from the blank up: a byte and a unit each, no LF.
    void plain(const uchar* p, qsizetype& i, qsizetype end)
    {
        const qsizetype from = i;
        while (i < end && !noticed(p[i]))
            ++i;
        size.bytes += i - from;
    }
    void put(QByteArrayView bytes) { size += TextSize::of(bytes); }
    void put(const Replacement& replacement) { put(replacement.view()); }
};
}

char* WriteEscaped(char* out, const RawField& value)
{
    Writer writer{out};
    escapeField(writer, value);
    return writer.out;
}

TextSize MeasureEscaped(const RawField& value)
{
    Counter counter;
    escapeField(counter, value);
    return counter.size;
}

TextSize MeasureEscaped(QByteArrayView text)
{
    return MeasureEscaped(RawField{text});
}
