#include "convert/raw_field.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace DelimitedScan;

namespace {
constexpr int blockBytes = 64;

// The separators, quotes and CRs among the bytes from `at` on, one bit
// each: 64 of them, none from `end` on; `readable` bytes of the text may be
// read. A line takes only a few such blocks, so few turns of the walk.
quint64 hitsAt(const char* p, qsizetype at, qsizetype end, qsizetype readable, char separator)
{
    const int n = int(std::min<qsizetype>(blockBytes, end - at));
    quint64 hits = 0;
    int k = 0;
#ifdef __SSE2__
    for (; k < n && at + k + 16 <= readable; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + k));
        const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(separator)),
                                                        _mm_cmpeq_epi8(v, _mm_set1_epi8(quote))),
                                           _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
        hits |= quint64(unsigned(_mm_movemask_epi8(found))) << k;
    }
#endif
    for (; k < n; ++k) {
        const char c = p[at + k];
        hits |= quint64(c == separator || c == quote || c == '\r') << k;
    }
    return n == blockBytes ? hits : hits & ((quint64(1) << n) - 1);
}
}

QByteArray RawField::value() const
{
    if (!quoted)
        return text.toByteArray();
    QByteArray result;
    result.reserve(text.size());
    forEachPiece([&](QByteArrayView piece) { result.append(piece); });
    return result;
}

bool splitsLines(QByteArrayView separator)
{
    return separator.size() == 1 && separator[0] != quote && separator[0] != '\r' && separator[0] != '\n';
}

qsizetype splitLine(QByteArrayView text, qsizetype from, qsizetype end, char separator, bool quotes,
                    qsizetype limit, std::vector<RawField>& into)
{
    const char* const p = text.data();
    qsizetype start = from;
    qsizetype taken = 0;
    bool quoted = false;
    bool open = false;  // inside the quotes of a quoted field
    const auto take = [&](qsizetype at) {
        if (taken++ >= limit)
            return;
        // Filled in place: a field built aside and copied in waits for its own stores.
        RawField& field = into.emplace_back();
        field.text = QByteArrayView(p + start, at - start);
        field.quoted = quoted;
        field.readableEnd = p + text.size();
    };
    // Starts a field at `at`; returns where its text is read from, past an opening quote.
    const auto begin = [&](qsizetype at) {
        start = at;
        quoted = open = quotes && at < end && p[at] == quote;
        return quoted ? at + 1 : at;
    };
    qsizetype skip = begin(from);  // hits in front of this are dealt with
    for (qsizetype at = skip; at < end; at = std::max(at + blockBytes, skip)) {
        for (quint64 hits = hitsAt(p, at, end, text.size(), separator); hits; hits &= hits - 1) {
            const qsizetype i = at + __builtin_ctzll(hits);
            if (i < skip)
                continue;
            const char c = p[i];
            if (open) {
                if (c != quote)
                    continue;
                if (i + 1 < end && p[i + 1] == quote)
                    skip = i + 2;  // a doubled quote is one of the value's
                else
                    open = false;  // what follows the closing quote is taken literally
            } else if (c == separator) {
                take(i);
                skip = begin(i + 1);
            } else if (c == '\r' && i + 1 < end && p[i + 1] == '\n') {
                take(i);
                return i;
            }
        }
    }
    take(end);
    return end;
}

void splitFields(QByteArrayView line, QByteArrayView separator, bool quotes, qsizetype limit,
                 std::vector<RawField>& into)
{
    if (splitsLines(separator)) {
        splitLine(line, 0, line.size(), separator[0], quotes, limit, into);
        return;
    }
    qsizetype start = 0;
    for (qsizetype taken = 0; taken < limit; ++taken) {
        const bool quoted = quotes && start < line.size() && line[start] == quote;
        const qsizetype scanFrom =
            quoted ? std::min(findClosingQuote(line, start + 1) + 1, line.size()) : start;
        const qsizetype end = findSeparator(line, separator, scanFrom, line.size());
        into.push_back({line.sliced(start, end - start), quoted});
        if (end >= line.size())
            return;
        start = end + separator.size();
    }
}
