#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

// The one test of UTF-8 in the program: the preview, the conversion and the
// table reading all ask it whether bytes form a character.
namespace Utf8 {

// The bytes of the character at the front of `p` when it is well-formed
// UTF-8 (1 to 4), else 0: nothing left, a stray or cut-off byte, a form
// longer than needed, a surrogate, or a value past U+10FFFF. Inline, as the
// conversion asks it for every character that is not ASCII.
inline int sequenceLength(const uchar* p, qsizetype left)
{
    if (left <= 0)
        return 0;
    const uchar c = p[0];
    if (c < 0x80)
        return 1;
    const auto follows = [&](int k) { return k < left && (p[k] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF)
        return follows(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!follows(1) || !follows(2) || (c == 0xE0 && p[1] < 0xA0)  // too long a form
            || (c == 0xED && p[1] >= 0xA0))                            // a surrogate
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!follows(1) || !follows(2) || !follows(3) || (c == 0xF0 && p[1] < 0x90)
            || (c == 0xF4 && p[1] >= 0x90))  // too long a form, or beyond U+10FFFF
            return 0;
        return 4;
    }
    return 0;
}

inline int sequenceLength(QByteArrayView bytes)
{
    return sequenceLength(reinterpret_cast<const uchar*>(bytes.data()), bytes.size());
}

// U+FFFE and U+FFFF: well-formed, but no character XML allows.
inline bool isNonCharacter(const uchar* p, int length)
{
    return length == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE;
}

// The code point of a sequence whose length sequenceLength gave.
char32_t decode(const uchar* p, int length);

// The UTF-8 of UTF-16 text in which a lone half of a surrogate pair, being
// no character, becomes U+FFFD.
QByteArray fromUtf16(QStringView text);

}
