#include "convert/pending_xml.h"

#include "base/utf8.h"

#include <algorithm>

namespace {
// Characters below 64 that cannot stand as they are: the controls XML forbids
// (all but TAB, LF and CR) and the three markup characters.
constexpr quint64 bit(int c) { return quint64(1) << c; }
constexpr quint64 specialBelow64 = (bit(9) - 1) | bit(11) | bit(12) | (bit(32) - bit(14))
                                   | bit('&') | bit('<') | bit('>');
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
            // Well-formed but not allowed in XML (U+FFFE, U+FFFF) is replaced whole.
            const int length = Utf8::sequenceLength(from + i, size - i);
            if (length > 0 && !Utf8::isNonCharacter(from + i, length)) {
                i += length;
                continue;
            }
            replaced = std::max(1, length);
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
