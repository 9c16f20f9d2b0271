/*
 * Turns any UTF-8 text into an XML name one character at a time. Each well-formed character is
 * decoded and tested as a name start while nothing is kept yet, and as a name character after
 * that. It is then kept, kept with "_" in front, or replaced by "_".
 */
#include "convert/xml_name.h"

#include "base/utf8.h"

namespace {
bool startsName(char32_t c)
{
    // The NameStartChar ranges of XML 1.0, without the colon.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'
           || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF)
           || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF)
           || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
           || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF)
           || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0xEFFFF);
}

bool inName(char32_t c)
{
    return startsName(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
           || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The character at `i`: its code and its length in bytes, or length 0 when
// the bytes there are not well-formed UTF-8.
struct Decoded {
    char32_t code = 0;
    int length = 0;
};

Decoded decodeAt(QByteArrayView s, qsizetype i)
{
    const auto* p = reinterpret_cast<const uchar*>(s.data()) + i;
    const int length = Utf8::sequenceLength(p, s.size() - i);
    return length > 0 ? Decoded{Utf8::decode(p, length), length} : Decoded{};
}
}

QByteArray XmlName(QByteArrayView utf8)
{
    QByteArray name;
    name.reserve(utf8.size() + 1);
    for (qsizetype i = 0; i < utf8.size();) {
        const Decoded d = decodeAt(utf8, i);
        // A "_" put in for a bad character makes the name non-empty, so "@a" gives "_a", with "a"
        // tested as a name character.
        const bool fits = d.length > 0 && (name.isEmpty() ? startsName(d.code) : inName(d.code));
        if (fits) {
            name.append(utf8.sliced(i, d.length));
        } else if (d.length > 0 && name.isEmpty() && inName(d.code)) {
            name.append('_');  // "2nd" -> "_2nd": kept, with a start in front
            name.append(utf8.sliced(i, d.length));
        } else {
            name.append('_');
        }
        // Each malformed byte becomes one "_", and the walk steps on a single byte.
        i += d.length > 0 ? d.length : 1;
    }
    // Only empty input reaches this point with nothing kept.
    if (name.isEmpty())
        name.append('_');
    return name;
}
