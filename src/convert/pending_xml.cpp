#include "convert/pending_xml.h"

#include <algorithm>

namespace {
// Characters below 64 that cannot stand as they are: the controls XML forbids
// (all but TAB, LF and CR) and the three markup characters.
constexpr quint64 bit(int c) { return quint64(1) << c; }
constexpr quint64 specialBelow64 = (bit(9) - 1) | bit(11) | bit(12) | (bit(32) - bit(14))
                                   | bit('&') | bit('<') | bit('>');

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }
}

void PendingXml::grow(qsizetype needed)
{
    capacity_ = std::max({needed, 2 * capacity_, qsizetype(4096)});
    buffer_.resize(capacity_);
    chars_ = reinterpret_cast<char16_t*>(buffer_.data());
}

void PendingXml::putEscaped(QStringView text, char16_t& heldHigh)
{
    if (text.isEmpty())
        return;
    room(5 * text.size() + 1);  // "&amp;" is the longest replacement; 1 for a held half
    const char16_t* from = text.utf16();
    const qsizetype size = text.size();
    char16_t* out = chars_ + used_;
    qsizetype clean = 0;  // start of the run not yet copied
    if (heldHigh) {
        if (isLowSurrogate(from[0])) {
            *out++ = heldHigh;
            *out++ = from[0];
            clean = 1;
        } else {
            *out++ = u'\uFFFD';
        }
        heldHigh = 0;
    }
    for (qsizetype i = clean; i < size; ++i) {
        const char16_t c = from[i];
        if (c < 64) {
            if (!(specialBelow64 & bit(c)))
                continue;
        } else if (c < 0xD800 || (c >= 0xE000 && c < 0xFFFE)) {
            continue;
        } else if (isHighSurrogate(c)) {
            if (i + 1 == size) {
                // Whether it is paired is decided by the next piece.
                std::memcpy(out, from + clean, size_t(i - clean) * sizeof(char16_t));
                out += i - clean;
                clean = size;
                heldHigh = c;
                break;
            }
            if (isLowSurrogate(from[i + 1])) {
                ++i;
                continue;
            }
        }
        std::memcpy(out, from + clean, size_t(i - clean) * sizeof(char16_t));
        out += i - clean;
        clean = i + 1;
        const char16_t* replacement = c == u'&' ? u"&amp;"
                                      : c == u'<' ? u"&lt;"
                                      : c == u'>' ? u"&gt;"
                                                  : u"\uFFFD";
        while (*replacement)
            *out++ = *replacement++;
    }
    std::memcpy(out, from + clean, size_t(size - clean) * sizeof(char16_t));
    out += size - clean;
    used_ = out - chars_;
}
