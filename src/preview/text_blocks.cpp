#include "preview/text_blocks.h"

#include "base/huge_pages.h"
#include "preview/utf16_units.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// Blocks start small so that a short preview costs little, and grow to a size
// at which a conversion's text needs only a few hundred of them.
constexpr quint32 firstBlockSize = 64 * 1024;
constexpr quint32 largestBlockSize = 4 * 1024 * 1024;
// Every this many bytes a block notes its surplus of bytes over UTF-16 units,
// so that counting units to any offset reads less than this.
constexpr quint32 unitMarkSpacing = 1024;

struct FreeBytes {
    void operator()(char* bytes) const { std::free(bytes); }
};
}

struct TextBlocks::Block {
    Block(char* bytes, quint32 size) : data(bytes), capacity(size) { surplusAt.reserve(size / unitMarkSpacing + 1); }
    std::unique_ptr<char[], FreeBytes> data;
    quint32 capacity;
    quint32 used = 0;
    std::vector<quint32> lineFeeds;  // where the LFs are, in order
    std::vector<quint32> surplusAt{0};  // in front of every unit mark
    quint32 surplus = 0;                // in front of `used`
};

TextBlocks::TextBlocks() : largeBlocks_(largestBlockSize) {}

TextBlocks::~TextBlocks() = default;

void TextBlocks::clear()
{
    blocks_.clear();
}

const char* TextBlocks::blockData(int block) const
{
    return blocks_[size_t(block)]->data.get();
}

std::vector<Piece> TextBlocks::store(QByteArrayView utf8)
{
    std::vector<Piece> stored;
    const char* from = utf8.data();
    qint64 left = utf8.size();
    while (left > 0) {
        if (blocks_.empty() || blocks_.back()->used == blocks_.back()->capacity) {
            const int shift = int(std::min<size_t>(blocks_.size(), 6));
            const quint32 size = std::min(firstBlockSize << shift, largestBlockSize);
            char* bytes = size == largestBlockSize ? largeBlocks_.take() : AllocateBlock(size);
            blocks_.push_back(std::make_unique<Block>(bytes, size));
        }
        Block& block = *blocks_.back();
        const auto length = quint32(std::min<qint64>(left, block.capacity - block.used));
        char* const start = block.data.get() + block.used;
        std::memcpy(start, from, length);
        const auto firstLineFeed = quint32(block.lineFeeds.size());
        const char* const end = start + length;
        for (const char* at = start; at < end; ++at) {
            at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
            if (!at)
                break;
            block.lineFeeds.push_back(quint32(at - block.data.get()));
        }
        const quint32 surplus = countUnits(block, length);
        stored.push_back({int(blocks_.size() - 1), block.used, length, firstLineFeed,
                          quint32(block.lineFeeds.size()) - firstLineFeed, qint32(surplus)});
        block.used += length;
        if (block.used == block.capacity)
            block.lineFeeds.shrink_to_fit();
        from += length;
        left -= length;
    }
    return stored;
}

Piece TextBlocks::pieceOf(int block, quint32 start, quint32 length) const
{
    const std::vector<quint32>& feeds = blocks_[size_t(block)]->lineFeeds;
    const auto first = std::lower_bound(feeds.begin(), feeds.end(), start);
    const auto last = std::lower_bound(first, feeds.end(), start + length);
    return {block, start, length, quint32(first - feeds.begin()), quint32(last - first),
            surplusBefore(block, start + length) - surplusBefore(block, start)};
}

quint32 TextBlocks::countUnits(Block& block, quint32 length)
{
    quint32 counted = 0;
    for (quint32 at = block.used, end = block.used + length; at < end;) {
        const quint32 mark = (at / unitMarkSpacing + 1) * unitMarkSpacing;
        const quint32 stop = std::min(end, mark);
        counted += Utf16Units::surplus(block.data.get() + at, stop - at);
        at = stop;
        if (at == mark)
            block.surplusAt.push_back(block.surplus + counted);
    }
    block.surplus += counted;
    return counted;
}

qint32 TextBlocks::surplusBefore(int block, quint32 at) const
{
    const Block& stored = *blocks_[size_t(block)];
    const quint32 mark = at / unitMarkSpacing;
    const quint32 from = mark * unitMarkSpacing;
    unitScans_ += at - from;
    return qint32(stored.surplusAt[mark] + Utf16Units::surplus(stored.data.get() + from, at - from));
}

qint64 TextBlocks::unitsBefore(const Piece& piece, quint32 length) const
{
    return length - qint64(surplusBefore(piece.block, piece.start + length) - surplusBefore(piece.block, piece.start));
}

quint32 TextBlocks::bytesForUnits(const Piece& piece, qint64 units) const
{
    const Block& stored = *blocks_[size_t(piece.block)];
    const quint32 end = piece.start + piece.length;
    const auto unitsAt = [&](quint32 mark) { return qint64(mark) * unitMarkSpacing - qint32(stored.surplusAt[mark]); };
    const qint64 wanted = piece.start - qint64(surplusBefore(piece.block, piece.start)) + units;
    // Start from the last mark inside the piece that the wanted unit is not in front of.
    quint32 from = piece.start;
    quint32 low = (piece.start + unitMarkSpacing - 1) / unitMarkSpacing, high = end / unitMarkSpacing + 1;
    while (low < high) {
        const quint32 middle = low + (high - low) / 2;
        if (unitsAt(middle) <= wanted) {
            from = middle * unitMarkSpacing;
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const qint64 left = wanted - (from - qint64(surplusBefore(piece.block, from)));
    const size_t taken = Utf16Units::bytesFor(stored.data.get() + from, end - from, left);
    unitScans_ += qint64(taken);
    return from + quint32(taken) - piece.start;
}

quint32 TextBlocks::lineFeedIn(const Piece& piece, qint64 n) const
{
    return blocks_[size_t(piece.block)]->lineFeeds[size_t(piece.firstLineFeed + n)] - piece.start;
}

qint64 TextBlocks::lineFeedsBefore(const Piece& piece, quint32 length) const
{
    const auto first = blocks_[size_t(piece.block)]->lineFeeds.begin() + piece.firstLineFeed;
    return std::lower_bound(first, first + piece.lineFeeds, piece.start + length) - first;
}
