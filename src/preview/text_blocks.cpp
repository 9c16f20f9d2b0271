/*
 * Holds the document's bytes in two kinds of blocks that pieces name by number: stored blocks (0
 * up) are filled in order by copying, and generated blocks (-1 down) are made from their rows only
 * when read. Each block notes its LF offsets and, every 1024 bytes, its running surplus of bytes
 * over UTF-16 units, so line and unit questions read at most one stretch between marks. Made
 * blocks live in an eight-slot cache that replaces the slot read longest ago. After each block is
 * made, the next one in reading order is made ahead on another thread. The result is taken back by
 * takeAhead(), which clear() and the destructor call before the numbering is reset or the cache
 * goes.
 */
#include "preview/text_blocks.h"

#include "base/huge_pages.h"
#include "convert/xml_rows.h"
#include "preview/utf16_units.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
// Blocks start small so that a short preview costs little, and grow to a size
// at which a conversion's text needs only a few hundred of them.
constexpr quint32 firstBlockSize = 64 * 1024;
// Stored blocks double from firstBlockSize up to this: 64K, 128K, 256K, 512K, 1M, 2M, then 4M for
// every block from the seventh on.
constexpr quint32 largestBlockSize = 4 * 1024 * 1024;
// Every this many bytes a block notes its surplus of bytes over UTF-16 units,
// so that counting units to any offset reads less than this.
constexpr quint32 unitMarkSpacing = 1024;
// A made block's buffer larger than this is given back rather than kept.
constexpr qsizetype keptMadeSize = 1024 * 1024;

// Shared by all instances, so every TextBlocks and every clear() gets a generation no other has
// had.
std::atomic<quint64> generations{0};

struct FreeBytes {
    void operator()(char* bytes) const { std::free(bytes); }
};

// Generated blocks are numbered below zero in pieces.
bool isGeneratedBlock(int block)
{
    return block < 0;
}
int generatedIndex(int block)
{
    // Undoes generate()'s numbering: block -1 is generated_[0], -2 is generated_[1].
    return -1 - block;
}
}

struct TextBlocks::Block {
    const char* data = nullptr;
    quint32 used = 0;                   // bytes marked
    std::vector<quint32> lineFeeds;     // where the LFs are, in order
    // Entry k is the surplus in front of byte k * unitMarkSpacing; the 0 is the mark for byte 0.
    std::vector<quint32> surplusAt{0};  // in front of every unit mark
    quint32 surplus = 0;                // in front of `used`

    // Notes the LFs and unit marks of the `length` bytes after `used`;
    // returns their surplus of bytes over units.
    quint32 mark(quint32 length)
    {
        const char* const start = data + used;
        const char* const end = start + length;
        // LF offsets are kept from the block's data, not from `start`, so pieces of any part of
        // the block can share them.
        for (const char* at = start; at < end; ++at) {
            at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
            if (!at)
                break;
            lineFeeds.push_back(quint32(at - data));
        }
        quint32 counted = 0;
        // The loop stops at each mark boundary: with used 1000 and length 100, it counts 24 bytes,
        // pushes a mark for byte 1024, then counts 76 bytes without a mark.
        for (quint32 at = used, stop = used + length; at < stop;) {
            const quint32 next = (at / unitMarkSpacing + 1) * unitMarkSpacing;
            const quint32 to = std::min(stop, next);
            counted += Utf16Units::surplus(data + at, to - at);
            at = to;
            if (at == next)
                surplusAt.push_back(surplus + counted);
        }
        surplus += counted;
        used += length;
        return counted;
    }
    void unmark()
    {
        used = 0;
        lineFeeds.clear();
        surplusAt.assign(1, 0);
        surplus = 0;
    }
};

struct TextBlocks::Stored : Block {
    Stored(char* bytes, quint32 size) : owned(bytes), capacity(size)
    {
        data = bytes;
        // One mark per full stretch plus the one for byte 0, so marking a full block does not
        // reallocate.
        surplusAt.reserve(size / unitMarkSpacing + 1);
    }
    std::unique_ptr<char[], FreeBytes> owned;
    quint32 capacity;
};

// `generated` is -1 when the slot holds no run's text, `marked` tells whether `block` has its LFs
// and marks noted, and `lastRead` is the reads_ count when it was last handed out.
struct TextBlocks::Made {
    int generated = -1;
    bool marked = false;
    quint64 lastRead = 0;
    PendingXml text;
    Block block;
};

TextBlocks::TextBlocks() : largeBlocks_(largestBlockSize), generation_(++generations) {}

TextBlocks::~TextBlocks()
{
    takeAhead();
}

void TextBlocks::clear()
{
    // Takes the block made ahead first. After this, numbers restart from the new runs, and an old
    // block for number 0 must not be swapped in as the new block 0.
    takeAhead();
    generation_ = ++generations;
    lastMade_ = -1;
    stored_.clear();
    generated_.clear();
    // Slots only the cache holds, with small buffers, are kept empty for reuse; the others are
    // dropped here and stay alive only with their chunks.
    for (auto& made : made_) {
        if (reusable(made))
            made->generated = -1;
        else
            made.reset();
    }
}

std::vector<Piece> TextBlocks::store(QByteArrayView utf8)
{
    std::vector<Piece> pieces;
    const char* from = utf8.data();
    qint64 left = utf8.size();
    while (left > 0) {
        if (stored_.empty() || stored_.back()->used == stored_.back()->capacity) {
            // shift is the number of blocks so far, capped at 6, so 64K << 6 reaches the 4M
            // largest size.
            const int shift = int(std::min<size_t>(stored_.size(), 6));
            const quint32 size = std::min(firstBlockSize << shift, largestBlockSize);
            char* bytes = size == largestBlockSize ? largeBlocks_.take() : AllocateBlock(size);
            stored_.push_back(std::make_shared<Stored>(bytes, size));
        }
        Stored& block = *stored_.back();
        const auto length = quint32(std::min<qint64>(left, block.capacity - block.used));
        const quint32 start = block.used;
        std::memcpy(block.owned.get() + start, from, length);
        // The LFs already in the block come before this copy's, so their count is the index of the
        // piece's first LF.
        const auto firstLineFeed = quint32(block.lineFeeds.size());
        const quint32 surplus = block.mark(length);
        pieces.push_back({int(stored_.size() - 1), start, length, firstLineFeed,
                          quint32(block.lineFeeds.size()) - firstLineFeed, qint32(surplus)});
        if (block.used == block.capacity)
            block.lineFeeds.shrink_to_fit();
        from += length;
        left -= length;
    }
    return pieces;
}

Piece TextBlocks::generate(GeneratedRun run, quint32 length, quint32 lineFeeds, quint32 surplus)
{
    generated_.emplace_back(std::move(run), length);
    // No text is made here: the piece takes the caller's counts, and the block's number is the
    // negative of its new count.
    return {-int(generated_.size()), 0, length, 0, lineFeeds, qint32(surplus)};
}

std::shared_ptr<const TextBlocks::Block> TextBlocks::text(int block, bool marked) const
{
    if (isGeneratedBlock(block))
        return made(generatedIndex(block), marked);
    // The stored block's own shared pointer is returned, so a chunk keeps the bytes even after
    // clear() drops the block.
    return stored_[size_t(block)];
}

std::shared_ptr<const TextBlocks::Block> TextBlocks::made(int generated, bool marked) const
{
    // reads_ rises on every call and serves as the clock for choosing which slot to replace.
    ++reads_;
    std::shared_ptr<Made> slot;
    for (const auto& made : made_) {
        if (made && made->generated == generated) {
            slot = made;
            break;
        }
    }
    if (!slot) {
        // The one read longest ago, or a slot not used yet.
        auto oldest = std::min_element(made_.begin(), made_.end(), [](const auto& a, const auto& b) {
            // An empty slot scores 0, below any used slot's lastRead + 1, so empty slots are
            // filled first.
            return (a ? a->lastRead + 1 : 0) < (b ? b->lastRead + 1 : 0);
        });
        // A slot that a chunk still holds, or one with a large buffer, is left to its holders and
        // replaced by a fresh one.
        if (!reusable(*oldest))
            *oldest = std::make_shared<Made>();
        std::shared_ptr<Made> ahead = takeAhead();
        // When the thread made just this block, its result goes into the slot, and the slot's old
        // contents become the spare for the next make-ahead.
        if (ahead && ahead->generated == generated)
            std::swap(ahead, *oldest);
        slot = *oldest;
        const quint32 length = generated_[size_t(generated)].second;
        if (slot->generated != generated) {
            const GeneratedRun& run = generated_[size_t(generated)].first;
            slot->text.clear();
            run.rows->write(run.line, run.count, run.useRowTags, length, slot->text);
            slot->generated = generated;
        }
        // Counted whether the text was written here or by the thread.
        madeBytes_ += length;
        slot->marked = false;
        // The pointer is taken again because writing may have moved the text's buffer; the marks
        // are dropped until someone asks for them.
        slot->block.data = slot->text.text().data();
        slot->block.unmark();
        slot->block.used = length;
        // Reading backward is recognised by asking for the block just before the last one: with
        // lastMade_ 5, a read of 4 makes 3 ahead, and a read of 6 makes 7.
        const int next = generated + (generated == lastMade_ - 1 ? -1 : 1);
        lastMade_ = generated;
        makeAhead(next, std::move(ahead));
    }
    slot->lastRead = reads_;
    // LFs and unit marks are noted only the first time a question needs them, not on plain reads.
    if (marked && !slot->marked) {
        slot->block.unmark();
        slot->block.lineFeeds.reserve(generated_[size_t(generated)].second / 16);
        slot->block.mark(generated_[size_t(generated)].second);
        slot->marked = true;
    }
    const Block* block = &slot->block;
    // An aliasing pointer: it points to the Block but owns the Made, so while it is held,
    // use_count() exceeds 1 and the slot is not reused.
    return std::shared_ptr<const Block>(std::move(slot), block);
}

bool TextBlocks::reusable(const std::shared_ptr<Made>& made)
{
    // A use count of 1 means the one pointer being checked is the only holder.
    return made && made.use_count() == 1 && made->text.text().size() <= keptMadeSize;
}

TextChunk TextBlocks::chunkOf(const Piece& piece, quint32 skip) const
{
    std::shared_ptr<const Block> block = text(piece.block, false);
    const char* bytes = block->data + piece.start + skip;
    // The chunk shares ownership of the whole block through an aliasing pointer to its bytes.
    return TextChunk(std::shared_ptr<const char>(std::move(block), bytes), piece.length - skip);
}

void TextBlocks::makeAhead(int generated, std::shared_ptr<Made> spare) const
{
    // Nothing lies beyond either end of the runs.
    if (generated < 0 || size_t(generated) >= generated_.size())
        return;
    for (const auto& made : made_) {
        if (made && made->generated == generated)
            return;
    }
    if (!reusable(spare))
        spare = std::make_shared<Made>();
    // The thread sets the number only after writing the text. The run and length are copied into
    // the task, so the thread never reads generated_.
    spare->generated = -1;
    ahead_ = std::async(std::launch::async, [made = std::move(spare), run = generated_[size_t(generated)].first,
                                             length = generated_[size_t(generated)].second, generated]() mutable {
        made->text.clear();
        run.rows->write(run.line, run.count, run.useRowTags, length, made->text);
        made->generated = generated;
        return std::move(made);
    });
}

std::shared_ptr<TextBlocks::Made> TextBlocks::takeAhead() const
{
    // get() waits for the thread and leaves the future invalid, so a second call returns null.
    return ahead_.valid() ? ahead_.get() : nullptr;
}

Piece TextBlocks::pieceOf(int block, quint32 start, quint32 length) const
{
    const std::shared_ptr<const Block> marked = text(block, true);
    const std::vector<quint32>& feeds = marked->lineFeeds;
    // With LFs at {10, 50, 90}, start 20 and length 60, first points to 50 and last to 90, so the
    // piece's first LF is number 1 and it holds one LF.
    const auto first = std::lower_bound(feeds.begin(), feeds.end(), start);
    const auto last = std::lower_bound(first, feeds.end(), start + length);
    return {block, start, length, quint32(first - feeds.begin()), quint32(last - first),
            surplusBefore(block, start + length) - surplusBefore(block, start)};
}

qint32 TextBlocks::surplusBefore(int block, quint32 at) const
{
    const std::shared_ptr<const Block> marked = text(block, true);
    // For at 2500, the count starts from mark 2's stored surplus and scans only the 452 bytes from
    // 2048.
    const quint32 mark = at / unitMarkSpacing;
    const quint32 from = mark * unitMarkSpacing;
    unitScans_ += at - from;
    return qint32(marked->surplusAt[mark] + Utf16Units::surplus(marked->data + from, at - from));
}

qint64 TextBlocks::unitsBefore(const Piece& piece, quint32 length) const
{
    // Units are bytes minus surplus: 10 bytes with a surplus of 4 make 6 units.
    return length - qint64(surplusBefore(piece.block, piece.start + length) - surplusBefore(piece.block, piece.start));
}

quint32 TextBlocks::bytesForUnits(const Piece& piece, qint64 units) const
{
    const std::shared_ptr<const Block> marked = text(piece.block, true);
    const quint32 end = piece.start + piece.length;
    // The units in front of a mark's byte, in the whole block.
    const auto unitsAt = [&](quint32 mark) { return qint64(mark) * unitMarkSpacing - qint32(marked->surplusAt[mark]); };
    // `wanted` counts units from the block's start, so it compares directly with unitsAt().
    const qint64 wanted = piece.start - qint64(surplusBefore(piece.block, piece.start)) + units;
    // Start from the last mark inside the piece that the wanted unit is not in front of.
    quint32 from = piece.start;
    // Searches the marks from the first at or after piece.start up to end's mark, keeping the last
    // one whose units do not pass `wanted`.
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
    // What is left is read from `from`, which is piece.start or a mark, so less than one stretch
    // is scanned.
    const qint64 left = wanted - (from - qint64(surplusBefore(piece.block, from)));
    const size_t taken = Utf16Units::bytesFor(marked->data + from, end - from, left);
    unitScans_ += qint64(taken);
    return from + quint32(taken) - piece.start;
}

quint32 TextBlocks::lineFeedIn(const Piece& piece, qint64 n) const
{
    // The LF offsets are from the block's start, so piece.start is taken off.
    return text(piece.block, true)->lineFeeds[size_t(piece.firstLineFeed + n)] - piece.start;
}

qint64 TextBlocks::lineFeedsBefore(const Piece& piece, quint32 length) const
{
    const std::shared_ptr<const Block> marked = text(piece.block, true);
    const auto first = marked->lineFeeds.begin() + piece.firstLineFeed;
    // The search covers only the piece's own LFs; the count is those before byte start + length.
    return std::lower_bound(first, first + piece.lineFeeds, piece.start + length) - first;
}
