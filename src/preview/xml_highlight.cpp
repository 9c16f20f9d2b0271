#include "preview/xml_highlight.h"

namespace {
bool isNameByte(char c)
{
    // Past ASCII every byte belongs to a name: names may hold any letter.
    const auto u = uchar(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
        || c == '-' || c == '.' || c == ':';
}

// The end of an entity reference that starts at `at` ('&'), or `at` when
// it is no well-formed reference: "&name;", "&#digits;" or "&#xhex;".
qsizetype entityEnd(QByteArrayView line, qsizetype at)
{
    constexpr qsizetype longest = 32;  // longer than any name the XML uses
    qsizetype end = at + 1;
    if (end < line.size() && line[end] == '#')
        ++end;
    const qsizetype first = end;
    while (end < line.size() && end - at <= longest && isNameByte(line[end]))
        ++end;
    if (end == first || end >= line.size() || line[end] != ';')
        return at;
    return end + 1;
}
}

std::vector<XmlSpan> xmlSpans(QByteArrayView line)
{
    std::vector<XmlSpan> spans;
    const qsizetype size = line.size();
    bool inTag = false;
    char quote = 0;  // the quote an attribute value runs to, inside a tag
    for (qsizetype at = 0; at < size;) {
        const char c = line[at];
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (c == '&' && entityEnd(line, at) > at) {
                const qsizetype end = entityEnd(line, at);
                spans.push_back({int(at), int(end - at), XmlPart::Entity});
                at = end;
                continue;
            }
            ++at;
        } else if (inTag && (c == '"' || c == '\'')) {
            quote = c;
            ++at;
        } else if (inTag && (c == '>' || ((c == '/' || c == '?') && at + 1 < size && line[at + 1] == '>'))) {
            const int length = c == '>' ? 1 : 2;
            spans.push_back({int(at), length, XmlPart::Bracket});
            at += length;
            inTag = false;
        } else if (c == '<') {
            qsizetype end = at + 1;
            if (end < size && (line[end] == '/' || line[end] == '?' || line[end] == '!'))
                ++end;
            spans.push_back({int(at), int(end - at), XmlPart::Bracket});
            const qsizetype name = end;
            while (end < size && isNameByte(line[end]))
                ++end;
            if (end > name)
                spans.push_back({int(name), int(end - name), XmlPart::Name});
            at = end;
            inTag = true;
        } else if (c == '&' && !inTag && entityEnd(line, at) > at) {
            const qsizetype end = entityEnd(line, at);
            spans.push_back({int(at), int(end - at), XmlPart::Entity});
            at = end;
        } else {
            ++at;
        }
    }
    return spans;
}
