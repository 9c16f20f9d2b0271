#include "db/table_text.h"

#include "convert/xml_escape.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

QString SelectStatement(const QString& table)
{
    QString quoted = table;
    quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QStringLiteral("SELECT * FROM `") + quoted + QStringLiteral("`;");
}

namespace {
constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t highs = 0x8080808080808080u;

// Whether any of eight bytes is ',', '"', CR or LF.
bool holdsSpecial(std::uint64_t word)
{
    const auto holds = [word](unsigned char c) {
        const std::uint64_t x = word ^ (ones * c);
        return (x - ones) & ~x & highs;  // non-zero exactly when a byte equals c
    };
    return (holds(',') | holds('"') | holds('\r') | holds('\n')) != 0;
}

bool isSpecial(char c)
{
    return c == ',' || c == '"' || c == '\r' || c == '\n';
}

// Whether the field holds ',', '"', CR or LF, looked for eight bytes at a
// time: most fields hold none, and the table page asks for every value.
bool needsQuotes(QByteArrayView field)
{
    const char* p = field.data();
    qsizetype n = field.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (holdsSpecial(word))
            return true;
    }
    for (; n > 0; ++p, --n) {
        if (isSpecial(*p))
            return true;
    }
    return false;
}

// Room for `more` bytes, and for the separator or line break that follows.
// The text grows by doubling through reserve(), which lets the allocator
// move a large text by remapping its pages; growing through append() copies
// the whole text every time, and a copy of a few hundred megabytes stalls
// the window.
void makeRoom(QByteArray& text, qsizetype more)
{
    more += 2;
    if (text.capacity() - text.size() < more)
        text.reserve(std::max(2 * text.capacity(), text.size() + more));
}
}

namespace {
char* writeQuoted(char* out, QByteArrayView field)
{
    *out++ = '"';
    // From quote to quote: a field holds few of them, if any.
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p < end) {
        const auto* quote = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
        const char* upTo = quote ? quote + 1 : end;
        std::memcpy(out, p, size_t(upTo - p));
        out += upTo - p;
        if (quote)
            *out++ = '"';
        p = upTo;
    }
    *out++ = '"';
    return out;
}
}

void AppendField(QByteArray& text, QByteArrayView field)
{
    const bool quoted = needsQuotes(field);
    const qsizetype most = quoted ? FieldBytesAtMost(field.size()) : field.size();
    // Into the room made: append() would go through insert() and its checks
    // for a source inside the text, a fifth slower.
    makeRoom(text, most);
    const qsizetype at = text.size();
    text.resize(at + most);
    char* end = text.data() + at;
    if (!quoted) {
        if (!field.isEmpty())
            std::memcpy(end, field.data(), size_t(field.size()));
        return;
    }
    end = writeQuoted(end, field);
    text.resize(end - text.constData());
}

char* WriteField(char* out, QByteArrayView field)
{
    // Copied sixteen or eight bytes at a time as they are looked at: one
    // pass over a field that needs no quotes, which is nearly every field.
    const char* p = field.data();
    const qsizetype size = field.size();
    char* o = out;
    qsizetype n = size;
#ifdef __SSE2__
    const __m128i comma = _mm_set1_epi8(','), quote = _mm_set1_epi8('"');
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; n >= 16; p += 16, o += 16, n -= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, quote)),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (_mm_movemask_epi8(hits) != 0)
            return writeQuoted(out, field);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
    }
#endif
    for (; n >= 8; p += 8, o += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (holdsSpecial(word))
            return writeQuoted(out, field);
        std::memcpy(o, &word, 8);
    }
    if (n > 0 && size >= 8) {
        // The last eight bytes, overlapping what was copied already.
        std::uint64_t word;
        std::memcpy(&word, p + n - 8, 8);
        if (holdsSpecial(word))
            return writeQuoted(out, field);
        std::memcpy(o + n - 8, &word, 8);
        return o + n;
    }
    for (; n > 0; --n) {
        if (isSpecial(*p))
            return writeQuoted(out, field);
        *o++ = *p++;
    }
    return o;
}

char* WritePreparedLine(char* out, const std::vector<QByteArrayView>& values, TextSize& measured)
{
    for (const QByteArrayView& value : values) {
        if (!value.isNull()) {
            out = WriteField(out, value);
            measured += MeasureEscaped(value);
        }
        *out++ = ',';
    }
    return out;
}

void AppendLine(QByteArray& text, QByteArrayView line)
{
    makeRoom(text, line.size());
    const qsizetype at = text.size();
    text.resize(at + line.size());
    std::memcpy(text.data() + at, line.data(), size_t(line.size()));
}
