#include "preview/text_blocks.h"

#include "base/huge_pages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// Blocks start small so that a short preview costs little, and grow to a size
// at which a conversion's text needs only a few hundred of them.
constexpr quint32 firstBlockSize = 64 * 1024;
constexpr quint32 largestBlockSize = 4 * 1024 * 1024;

struct FreeBytes {
    void operator()(char* bytes) const { std::free(bytes); }
};
}

struct TextBlocks::Block {
    Block(char* bytes, quint32 size) : data(bytes), capacity(size) {}
    std::unique_ptr<char[], FreeBytes> data;
    quint32 capacity;
    quint32 used = 0;
    std::vector<quint32> lineFeeds;  // where the LFs are, in order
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
        stored.push_back({int(blocks_.size() - 1), block.used, length, firstLineFeed,
                          quint32(block.lineFeeds.size()) - firstLineFeed});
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
    return {block, start, length, quint32(first - feeds.begin()), quint32(last - first)};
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
