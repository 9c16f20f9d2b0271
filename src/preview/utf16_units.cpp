#include "preview/utf16_units.h"

#include <cstring>

namespace {
constexpr quint64 highBits = 0x8080808080808080ULL;

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// How many bytes of a word have bit 7 set, when no other bit is: the
// multiplication adds the bytes up in the top one. std::popcount is a call
// into libgcc on the baseline x86-64 this is built for.
quint32 highBitsSet(quint64 word)
{
    return quint32(((word >> 7) * 0x0101010101010101ULL) >> 56);
}

int unitsOf(uchar byte)
{
    return isContinuation(byte) ? 0 : byte >= 0xF0 ? 2 : 1;
}
}

namespace Utf16Units {

quint32 surplus(const char* bytes, std::size_t length)
{
    // Eight bytes at a time; the XML is mostly ASCII and passes on one test.
    quint32 count = 0;
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        quint64 word;
        std::memcpy(&word, bytes + at, 8);
        if (!(word & highBits))
            continue;
        // In each byte: bit 7 set and bit 6 clear marks a continuation,
        // bits 7 to 4 set a lead of four bytes.
        const quint64 continuation = word & ~(word << 1) & highBits;
        const quint64 fourByteLead = word & (word << 1) & (word << 2) & (word << 3) & highBits;
        count += highBitsSet(continuation) - highBitsSet(fourByteLead);
    }
    for (; at < length; ++at) {
        const auto byte = uchar(bytes[at]);
        count += quint32(isContinuation(byte)) - quint32(byte >= 0xF0);
    }
    return count;
}

std::size_t bytesFor(const char* bytes, std::size_t length, qint64 units)
{
    qint64 counted = 0;
    for (std::size_t at = 0; at < length; ++at) {
        const int more = unitsOf(uchar(bytes[at]));
        if (more == 0)
            continue;
        if (counted + more > units)
            return at;
        counted += more;
    }
    return length;
}

}
