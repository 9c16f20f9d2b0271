#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The size of UTF-8 text in the three measures the preview keeps of it.
struct TextSize {
    qint64 bytes = 0;
    qint64 lineFeeds = 0;
    qint64 surplus = 0;  // bytes beyond the UTF-16 units they make

    // Well-formed UTF-8 counted a byte at a time: a continuation byte makes
    // no unit, the lead of four bytes two (a surrogate pair).
    static TextSize of(QByteArrayView utf8)
    {
        TextSize size{utf8.size(), 0, 0};
        for (const char c : utf8) {
            size.lineFeeds += c == '\n';
            size.surplus += int((uchar(c) & 0xC0) == 0x80) - int(uchar(c) >= 0xF0);
        }
        return size;
    }

    TextSize& operator+=(const TextSize& more)
    {
        bytes += more.bytes;
        lineFeeds += more.lineFeeds;
        surplus += more.surplus;
        return *this;
    }
};
