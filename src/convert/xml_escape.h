#pragma once

#include <QByteArrayView>

// The size of UTF-8 text in the three measures the preview keeps of it.
struct TextSize {
    qint64 bytes = 0;
    qint64 lineFeeds = 0;
    qint64 surplus = 0;  // bytes beyond the UTF-16 units they make

    TextSize& operator+=(const TextSize& more)
    {
        bytes += more.bytes;
        lineFeeds += more.lineFeeds;
        surplus += more.surplus;
        return *this;
    }
};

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
