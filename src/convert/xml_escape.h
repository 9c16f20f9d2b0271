#pragma once

#include "base/text_size.h"
#include "convert/raw_field.h"

#include <QByteArrayView>

// A value as well-formed character data: "&", "<" and ">" become
// references; characters XML does not allow, and bytes that are not UTF-8,
// become U+FFFD. A quoted field's value is read as RawField::forEachPiece
// gives it. WriteEscaped writes it to `out`, which has room for
// escapedBytesAtMost(value.text.size()) bytes, and returns the end of what
// it wrote.
char* WriteEscaped(char* out, const RawField& value);
constexpr qsizetype escapedBytesAtMost(qsizetype size)
{
    // "&amp;" is the longest replacement of one byte; sixteen bytes are
    // stored at a time, of which fewer may be kept.
    return 5 * size + 16;
}
// What WriteEscaped would write, measured.
TextSize MeasureEscaped(const RawField& value);
TextSize MeasureEscaped(QByteArrayView text);
