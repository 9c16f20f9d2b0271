/*
 * Decodes checked UTF-8 sequences, and converts UTF-16 to UTF-8 once lone surrogates are replaced.
 */
#include "base/utf8.h"

#include <QString>

char32_t Utf8::decode(const uchar* p, int length)
{
    if (length <= 1)
        return p[0];
    // The lead byte keeps 7 - length bits: for C3 A9, 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 =
    // U+00E9.
    char32_t code = p[0] & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i)
        code = (code << 6) | (p[i] & 0x3F);
    return code;
}

QByteArray Utf8::fromUtf16(QStringView text)
{
    if (text.isValidUtf16())
        return text.toUtf8();
    QString whole = text.toString();
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (!whole[i].isSurrogate())
            continue;
        if (whole[i].isHighSurrogate() && i + 1 < whole.size() && whole[i + 1].isLowSurrogate())
            ++i;
        else
            whole[i] = QChar::ReplacementCharacter;
    }
    return whole.toUtf8();
}
