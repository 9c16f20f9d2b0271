#pragma once

#include <QByteArrayView>

#include <vector>

// The parts of XML that the preview colours. Everything else keeps the
// text's colour.
enum class XmlPart { Bracket, Name, Entity };

struct XmlSpan {
    int start;   // bytes from the start of the text given
    int length;  // bytes
    XmlPart part;
};

// The coloured parts of one line's bytes, in order: the angle brackets of
// tags (with the '/', '?' or '!' that belongs to them), the element name
// after an opening bracket, and entity and character references. Each line
// is read on its own, so that only the lines being drawn cost anything; a
// tag broken over two lines is coloured on its first line only.
std::vector<XmlSpan> xmlSpans(QByteArrayView line);
