#pragma once

#include "base/text_size.h"

#include <QByteArrayView>

// A value as well-formed character data: "&", "<" and ">" become
// references; characters XML does not allow, and bytes that are not UTF-8,
// become U+FFFD. WriteEscaped writes it to `out`, which has room for
// escapedBytesAtMost(text.size()) bytes, and returns the end of what it wrote.
char* WriteEscaped(char* out, QByteArrayView text);
constexpr qsizetype escapedBytesAtMost(qsizetype size)
{
    return 5 * size;  // "&amp;" is the longest replacement of one byte
}
// What WriteEscaped would write, measured.
TextSize MeasureEscaped(QByteArrayView text);
