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
constexpr const char* replacementCharacter = "\xEF\xBF\xBD";

bool noticed(uchar c)
{
    return c >= 0x80 || (c < 64 && (noticedBelow64 & bit(c)));
}

#ifdef __SSE2__
// Where in sixteen bytes escaping has to look. As signed bytes, everything
// from 0x80 up is below zero, so one comparison finds both the controls and
// the bytes that are not ASCII.
int noticedIn(__m128i v)
{
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('>'))));
    return _mm_movemask_epi8(hits);
}
#endif

// The first byte at or after `i` that is not plain ASCII text. Values are
// mostly such text, so it is passed sixteen bytes at a time.
qsizetype nextNoticed(const uchar* p, qsizetype i, qsizetype size)
{
#ifdef __SSE2__
    for (; i + 16 <= size; i += 16) {
        if (const int mask = noticedIn(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))))
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    while (i < size && !noticed(p[i]))
        ++i;
    return i;
}

// Copies plain ASCII text from p[i] on to `out` up to the first byte that is
// not, as nextNoticed finds it, and moves both on.
void copyPlain(const uchar* p, qsizetype& i, qsizetype size, char*& out)
{
#ifdef __SSE2__
    // Stored whole as they are looked at; what follows a noticed byte is
    // written again by what comes next.
    for (; i + 16 <= size; i += 16, out += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        if (const int mask = noticedIn(v)) {
            const int plain = __builtin_ctz(unsigned(mask));
            i += plain;
            out += plain;
            return;
        }
    }
#endif
    while (i < size && !noticed(p[i]))
        *out++ = char(p[i++]);
}

// What escaping makes of the noticed character at p[i]: its bytes, and what
// takes their place, or null when it stays as it is (TAB, LF, CR and
// well-formed UTF-8 that XML allows).
struct Noticed {
    int length;
    const char* replacement;
};
Noticed examine(const uchar* p, qsizetype i, qsizetype size)
{
    const uchar c = p[i];
    if (c < 0x80) {
        if (c == '\t' || c == '\n' || c == '\r')
            return {1, nullptr};
        return {1, c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : replacementCharacter};
    }
    // Well-formed but not allowed in XML (U+FFFE, U+FFFF) is replaced whole.
    const int length = Utf8::sequenceLength(p + i, size - i);
    if (length > 0 && !Utf8::isNonCharacter(p + i, length))
        return {length, nullptr};
    return {std::max(1, length), replacementCharacter};
}

// Escaping is one walk over the text, given to a policy that writes what it
// is handed or counts it.
template <class Out>
void escape(Out& out, QByteArrayView text)
{
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    const qsizetype size = text.size();
    qsizetype i = 0;
    for (;;) {
        out.plain(p, i, size);
        if (i >= size)
            return;
        const Noticed n = examine(p, i, size);
        if (n.replacement)
            out.put(n.replacement);
        else
            out.put(QByteArrayView(p + i, n.length));
        i += n.length;
    }
}

struct Writer {
    char* out;
    void plain(const uchar* p, qsizetype& i, qsizetype size) { copyPlain(p, i, size, out); }
    void put(QByteArrayView bytes)
    {
        std::memcpy(out, bytes.data(), size_t(bytes.size()));
        out += bytes.size();
    }
};

struct Counter {
    TextSize size;
    // Plain text is ASCII from the blank up: a byte and a unit each, no LF.
    void plain(const uchar* p, qsizetype& i, qsizetype end)
    {
        const qsizetype from = i;
        i = nextNoticed(p, i, end);
        size.bytes += i - from;
    }
    void put(QByteArrayView bytes) { size += TextSize::of(bytes); }
};
}

char* WriteEscaped(char* out, QByteArrayView text)
{
    Writer writer{out};
    escape(writer, text);
    return writer.out;
}

TextSize MeasureEscaped(QByteArrayView text)
{
    Counter counter;
    escape(counter, text);
    return counter.size;
}
