#include "convert/pending_xml.h"

#include <algorithm>

namespace {
// Characters below 64 that cannot stand as they are: the controls XML forbids
// (all but TAB, LF and CR) and the three markup characters.
constexpr quint64 bit(int c) { return quint64(1) << c; }
constexpr quint64 specialBelow64 = (bit(9) - 1) | bit(11) | bit(12) | (bit(32) - bit(14))
                                   | bit('&') | bit('<') | bit('>');

// The bytes of the character starting at `p` (not ASCII): its length when it
// is well-formed UTF-8 and allowed in XML, minus its length when it is
// well-formed but not allowed (U+FFFE, U+FFFF), 0 when it is not UTF-8.
int characterAt(const uchar* p, qsizetype left)
{
    const auto follows = [&](int k) { return k < left && (p[k] & 0xC0) == 0x80; };
    const uchar c = p[0];
    if (c >= 0xC2 && c <= 0xDF)
        return follows(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!follows(1) || !follows(2) || (c == 0xE0 && p[1] < 0xA0)  // too long a form
            || (c == 0xED && p[1] >= 0xA0))                            // a surrogate
            return 0;
        return c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE ? -3 : 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!follows(1) || !follows(2) || !follows(3) || (c == 0xF0 && p[1] < 0x90)
            || (c == 0xF4 && p[1] >= 0x90))  // too long a form, or beyond U+10FFFF
            return 0;
        return 4;
    }
    return 0;
}
}

void PendingXml::grow(qsizetype needed)
{
    capacity_ = std::max({needed, 2 * capacity_, qsizetype(4096)});
    buffer_.resize(capacity_);
    chars_ = buffer_.data();
}

void PendingXml::putEscaped(QByteArrayView text)
{
    if (text.isEmpty())
        return;
    room(5 * text.size());  // "&amp;" is the longest replacement of one byte
    const auto* from = reinterpret_cast<const uchar*>(text.data());
    const qsizetype size = text.size();
    char* out = chars_ + used_;
    qsizetype clean = 0;  // start of the run not yet copied
    qsizetype i = 0;
    while (i < size) {
        const uchar c = from[i];
        qsizetype replaced = 1;  // the bytes the replacement stands for
        if (c < 0x80) {
            if (c >= 64 || !(specialBelow64 & bit(c))) {
                ++i;
                continue;
            }
        } else {
            const int length = characterAt(from + i, size - i);
            if (length > 0) {
                i += length;
                continue;
            }
            replaced = std::max(1, -length);
        }
        std::memcpy(out, from + clean, size_t(i - clean));
        out += i - clean;
        const char* replacement = c == '&' ? "&amp;"
                                  : c == '<' ? "&lt;"
                                  : c == '>' ? "&gt;"
                                             : "\xEF\xBF\xBD";
        while (*replacement)
            *out++ = *replacement++;
        i += replaced;
        clean = i;
    }
    std::memcpy(out, from + clean, size_t(size - clean));
    out += size - clean;
    used_ = out - chars_;
}
