#pragma once

#include <QtGlobal>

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
