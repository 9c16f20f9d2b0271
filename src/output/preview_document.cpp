/*
 * Holds the preview's text as a piece table: bytes are copied once into append-only blocks that
 * record where their LFs lie, and the text is a sequence of pieces, each a run of one block.
 * pieceOffsets_ and pieceLines_ give each piece's start and the LFs in front of it, so offsets and
 * lines are found by binary search; append() and reindex() keep them in step with pieces_. Edits
 * swap pieces and never overwrite stored bytes, so each undo step simply keeps the pieces it
 * removed and inserted. Caret positions step over whole UTF-8 sequences and CRLF pairs.
 */
#include "output/preview_document.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <new>
#include <sys/mman.h>

namespace {
// Blocks start small so that a short preview costs little, and grow to a size
// at which a conversion's text needs only a few hundred of them.
constexpr quint32 firstBlockSize = 64 * 1024;
// 64 KiB shifted left six times is 4 MiB, so store() reaches this size at the seventh block and
// keeps it from then on.
constexpr quint32 largestBlockSize = 4 * 1024 * 1024;
constexpr size_t hugePage = 2 * 1024 * 1024;

struct FreeBytes {
    void operator()(char* bytes) const { std::free(bytes); }
};

// Fresh memory costs a page fault per page when first written, and small
// pages make that cost more than copying the text in; blocks made of whole
// huge pages take one fault per 2 MiB.
char* allocateBlock(size_t size)
{
    // std::aligned_alloc needs a size that is a multiple of the alignment, which this test
    // ensures; other sizes use malloc().
    void* bytes = size % hugePage == 0 ? std::aligned_alloc(hugePage, size) : std::malloc(size);
    if (!bytes)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (size % hugePage == 0)
        madvise(bytes, size, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(bytes);
}

// A large block with every page already written once, made on another
// thread while the block before it fills up.
char* preparedBlock()
{
    char* bytes = allocateBlock(largestBlockSize);
    // Writing one byte per 4 KiB maps each page now, on the preparing thread, rather than when
    // store() first copies into it.
    for (size_t at = 0; at < largestBlockSize; at += 4096)
        bytes[at] = 0;
    return bytes;
}

bool isContinuation(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}
}

// Capacity is fixed, used only grows and lineFeeds only gains offsets in increasing order, so
// pieces pointing into a block stay valid.
struct PreviewDocument::Block {
    Block(char* bytes, quint32 size) : data(bytes), capacity(size) {}
    std::unique_ptr<char[], FreeBytes> data;
    quint32 capacity;
    quint32 used = 0;
    std::vector<quint32> lineFeeds;  // where the LFs are, in order
};

// A run of one block's text, with the LFs it holds (indexes into lineFeeds).
struct PreviewDocument::Piece {
    int block;
    quint32 start;
    quint32 length;
    quint32 firstLineFeed;
    quint32 lineFeeds;

    // Same block and next begins where this ends, e.g. 100 bytes from 0 then a run from 100, so
    // the two can be one piece.
    bool continuedBy(const Piece& next) const
    {
        return block == next.block && start + length == next.start;
    }
};

// One undo step: at `offset`, `removed` was replaced by `inserted`.
struct PreviewDocument::Edit {
    qint64 offset;
    qint64 removedLength;
    qint64 insertedLength;
    std::vector<Piece> removed;
    std::vector<Piece> inserted;
};

PreviewDocument::PreviewDocument() = default;

PreviewDocument::~PreviewDocument()
{
    // get() waits for the thread still preparing a block and rethrows a bad_alloc it raised; a
    // prepared block is freed, a failed one ignored.
    if (spare_.valid()) {
        try {
            std::free(spare_.get());
        } catch (const std::bad_alloc&) {
        }
    }
}

// The first write to fresh memory costs about as much as the conversion
// that fills it, so while one large block fills, the next one is prepared
// on another thread.
char* PreviewDocument::takeLargeBlock()
{
    // The first large block is prepared here; each later one was started by the call before, and a
    // new one starts at once, so a spare is pending after any call.
    char* bytes = spare_.valid() ? spare_.get() : preparedBlock();
    spare_ = std::async(std::launch::async, preparedBlock);
    return bytes;
}

void PreviewDocument::clear()
{
    // Frees every block, so no piece or undo step may outlive this; a pending spare is kept.
    blocks_.clear();
    pieces_.clear();
    pieceOffsets_.clear();
    pieceLines_.clear();
    size_ = 0;
    lfCount_ = 0;
    forgetHistory();
}

void PreviewDocument::forgetHistory()
{
    undo_.clear();
    redo_.clear();
    openKind_ = Kind::Other;
}

void PreviewDocument::append(QByteArrayView utf8)
{
    forgetHistory();
    for (const Piece& piece : store(utf8)) {
        // store() writes right after what it last wrote, so text appended in several calls often
        // extends the last piece instead of adding one.
        if (!pieces_.empty() && pieces_.back().continuedBy(piece)) {
            pieces_.back().length += piece.length;
            pieces_.back().lineFeeds += piece.lineFeeds;
        } else {
            pieces_.push_back(piece);
            pieceOffsets_.push_back(size_);
            pieceLines_.push_back(lfCount_);
        }
        size_ += piece.length;
        lfCount_ += piece.lineFeeds;
    }
}

// Copies bytes into the tail of the last block, opening a larger block as each fills, and returns
// one piece per block touched; e.g. 100 000 bytes into an empty document fill a 64 KiB block with
// 65 536 and put 34 464 in a 128 KiB block.
std::vector<PreviewDocument::Piece> PreviewDocument::store(QByteArrayView utf8)
{
    std::vector<Piece> stored;
    const char* from = utf8.data();
    qint64 left = utf8.size();
    while (left > 0) {
        if (blocks_.empty() || blocks_.back()->used == blocks_.back()->capacity) {
            const int shift = int(std::min<size_t>(blocks_.size(), 6));
            const quint32 size = std::min(firstBlockSize << shift, largestBlockSize);
            char* bytes = size == largestBlockSize ? takeLargeBlock() : allocateBlock(size);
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

// Finds the run's LFs by binary search in the block's sorted lineFeeds; e.g. with LFs at 5, 20 and
// 40, start 10 and length 20 give firstLineFeed 1 and one LF.
PreviewDocument::Piece PreviewDocument::makePiece(int block, quint32 start, quint32 length) const
{
    const std::vector<quint32>& feeds = blocks_[size_t(block)]->lineFeeds;
    const auto first = std::lower_bound(feeds.begin(), feeds.end(), start);
    const auto last = std::lower_bound(first, feeds.end(), start + length);
    return {block, start, length, quint32(first - feeds.begin()), quint32(last - first)};
}

qint64 PreviewDocument::size() const
{
    return size_;
}

bool PreviewDocument::isEmpty() const
{
    return size_ == 0;
}

void PreviewDocument::forEachChunk(const std::function<void(QByteArrayView)>& visit) const
{
    for (const Piece& piece : pieces_)
        visit(QByteArrayView(blocks_[size_t(piece.block)]->data.get() + piece.start, piece.length));
}

QByteArray PreviewDocument::toUtf8() const
{
    return mid(0, size_);
}

size_t PreviewDocument::pieceAt(qint64 offset) const
{
    // The last piece starting at or before offset, which needs at least one piece; e.g. starts 0,
    // 10 and 25 with offset 10 give index 1.
    const auto after = std::upper_bound(pieceOffsets_.begin(), pieceOffsets_.end(), offset);
    return size_t(after - pieceOffsets_.begin()) - 1;
}

QByteArray PreviewDocument::mid(qint64 offset, qint64 length) const
{
    offset = std::clamp<qint64>(offset, 0, size_);
    length = std::clamp<qint64>(length, 0, size_ - offset);
    QByteArray text(length, Qt::Uninitialized);
    char* to = text.data();
    for (size_t index = length > 0 ? pieceAt(offset) : pieces_.size(); length > 0; ++index) {
        const Piece& piece = pieces_[index];
        const qint64 skip = offset - pieceOffsets_[index];
        const qint64 count = std::min<qint64>(length, piece.length - skip);
        std::memcpy(to, blocks_[size_t(piece.block)]->data.get() + piece.start + skip, size_t(count));
        to += count;
        offset += count;
        length -= count;
    }
    return text;
}

char PreviewDocument::at(qint64 offset) const
{
    if (offset < 0 || offset >= size_)
        return 0;
    const size_t index = pieceAt(offset);
    const Piece& piece = pieces_[index];
    return blocks_[size_t(piece.block)]->data[piece.start + (offset - pieceOffsets_[index])];
}

qint64 PreviewDocument::lineCount() const
{
    return lfCount_ + 1;
}

qint64 PreviewDocument::lineStart(qint64 line) const
{
    line = std::clamp<qint64>(line, 0, lfCount_);
    if (line == 0)
        return 0;
    // The piece holding the line's LF is the last one with fewer LFs in front.
    const auto holder = std::lower_bound(pieceLines_.begin(), pieceLines_.end(), line);
    const auto index = size_t(holder - pieceLines_.begin()) - 1;
    const Piece& piece = pieces_[index];
    const quint32 feed = blocks_[size_t(piece.block)]->lineFeeds[piece.firstLineFeed + (line - pieceLines_[index] - 1)];
    return pieceOffsets_[index] + (feed - piece.start) + 1;
}

qint64 PreviewDocument::lineEnd(qint64 line) const
{
    if (line >= lfCount_)
        return size_;
    const qint64 start = lineStart(line);
    qint64 end = lineStart(line + 1) - 1;
    if (end > start && at(end - 1) == '\r')
        --end;
    return end;
}

qint64 PreviewDocument::lineOf(qint64 offset) const
{
    offset = std::clamp<qint64>(offset, 0, size_);
    if (offset == 0)
        return 0;
    const size_t index = pieceAt(offset - 1);
    const Piece& piece = pieces_[index];
    const std::vector<quint32>& feeds = blocks_[size_t(piece.block)]->lineFeeds;
    const auto first = feeds.begin() + piece.firstLineFeed;
    const quint32 until = piece.start + quint32(offset - pieceOffsets_[index]);
    return pieceLines_[index] + (std::lower_bound(first, first + piece.lineFeeds, until) - first);
}

QByteArray PreviewDocument::lineText(qint64 line) const
{
    const qint64 start = lineStart(line);
    return mid(start, lineEnd(line) - start);
}

// Length of a well-formed UTF-8 sequence at the start, or 1 for a malformed or cut-off one so that
// each bad byte is its own step; 0 only when empty. e.g. E0 80 80 gives 1, since E0 needs a second
// byte from A0.
int PreviewDocument::sequenceLength(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return 0;
    const auto lead = uchar(bytes[0]);
    if (lead < 0x80)
        return 1;
    // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
    int length = 0;
    uchar low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    if (bytes.size() < length || uchar(bytes[1]) < low || uchar(bytes[1]) > high)
        return 1;
    for (int i = 2; i < length; ++i) {
        if (!isContinuation(bytes[i]))
            return 1;
    }
    return length;
}

// Moves an offset inside a UTF-8 sequence back to its lead byte, looking at most three bytes back,
// and one between CR and LF back to the CR, so the caret splits neither.
qint64 PreviewDocument::validPosition(qint64 offset) const
{
    offset = std::clamp<qint64>(offset, 0, size_);
    if (offset == 0 || offset == size_)
        return offset;
    if (isContinuation(at(offset))) {
        qint64 lead = offset - 1;
        while (lead > 0 && offset - lead < 3 && isContinuation(at(lead)))
            --lead;
        if (!isContinuation(at(lead)) && lead + sequenceLength(mid(lead, 4)) > offset)
            return lead;
    }
    if (at(offset) == '\n' && at(offset - 1) == '\r')
        return offset - 1;
    return offset;
}

qint64 PreviewDocument::nextPosition(qint64 offset) const
{
    offset = validPosition(offset);
    if (offset >= size_)
        return size_;
    // A CRLF pair is one step, e.g. in "a\r\nb" from the CR at 1 to the b at 3.
    if (at(offset) == '\r' && at(offset + 1) == '\n')
        return offset + 2;
    return offset + sequenceLength(mid(offset, 4));
}

qint64 PreviewDocument::previousPosition(qint64 offset) const
{
    offset = validPosition(offset);
    if (offset == 0)
        return 0;
    // Up to three continuation bytes are walked back over; the lead found is taken only if its
    // sequence ends exactly at offset, else the step is a single byte.
    qint64 lead = offset - 1;
    while (lead > 0 && offset - 1 - lead < 3 && isContinuation(at(lead)))
        --lead;
    qint64 previous = offset - 1;
    if (!isContinuation(at(lead)) && lead + sequenceLength(mid(lead, 4)) == offset)
        previous = lead;
    if (previous > 0 && at(previous) == '\n' && at(previous - 1) == '\r')
        --previous;
    return previous;
}

// The pieces covering a range, the first and last cut to fit, without changing the document;
// replace() keeps them as what an edit removed.
std::vector<PreviewDocument::Piece> PreviewDocument::piecesIn(qint64 offset, qint64 length) const
{
    std::vector<Piece> found;
    for (size_t index = length > 0 ? pieceAt(offset) : pieces_.size(); length > 0; ++index) {
        const Piece& piece = pieces_[index];
        const auto skip = quint32(offset - pieceOffsets_[index]);
        const auto count = quint32(std::min<qint64>(length, piece.length - skip));
        found.push_back(skip == 0 && count == piece.length ? piece
                                                           : makePiece(piece.block, piece.start + skip, count));
        offset += count;
        length -= count;
    }
    return found;
}

// Makes offset a piece boundary and returns the index of the piece starting there, or
// pieces_.size() at the end; e.g. a 10-byte piece at 20 split at 23 becomes 3 and 7 bytes. The
// index tables get the new entry, so apply()'s second split stays right.
size_t PreviewDocument::splitAt(qint64 offset)
{
    if (offset >= size_)
        return pieces_.size();
    const size_t index = pieceAt(offset);
    const qint64 skip = offset - pieceOffsets_[index];
    if (skip == 0)
        return index;
    const Piece whole = pieces_[index];
    const Piece front = makePiece(whole.block, whole.start, quint32(skip));
    const Piece back = makePiece(whole.block, whole.start + quint32(skip), whole.length - quint32(skip));
    pieces_[index] = front;
    pieces_.insert(pieces_.begin() + qsizetype(index) + 1, back);
    pieceOffsets_.insert(pieceOffsets_.begin() + qsizetype(index) + 1, offset);
    pieceLines_.insert(pieceLines_.begin() + qsizetype(index) + 1, pieceLines_[index] + front.lineFeeds);
    return index + 1;
}

void PreviewDocument::apply(qint64 offset, qint64 removeLength, const std::vector<Piece>& inserted)
{
    const size_t first = splitAt(offset);
    const size_t last = splitAt(offset + removeLength);
    const auto gap = pieces_.erase(pieces_.begin() + qsizetype(first), pieces_.begin() + qsizetype(last));
    pieces_.insert(gap, inserted.begin(), inserted.end());
    reindex();
}

// Joins pieces that continue each other (typing, undone splits) and counts
// again where each piece starts and how many LFs lie in front of it.
void PreviewDocument::reindex()
{
    std::vector<Piece> joined;
    joined.reserve(pieces_.size());
    for (const Piece& piece : pieces_) {
        if (!joined.empty() && joined.back().continuedBy(piece)) {
            joined.back().length += piece.length;
            joined.back().lineFeeds += piece.lineFeeds;
        } else {
            joined.push_back(piece);
        }
    }
    pieces_ = std::move(joined);
    pieceOffsets_.resize(pieces_.size());
    pieceLines_.resize(pieces_.size());
    size_ = 0;
    lfCount_ = 0;
    for (size_t index = 0; index < pieces_.size(); ++index) {
        pieceOffsets_[index] = size_;
        pieceLines_[index] = lfCount_;
        size_ += pieces_[index].length;
        lfCount_ += pieces_[index].lineFeeds;
    }
}

// Clamps the range to the text, records the change for undo and drops redo; an empty change
// records nothing.
void PreviewDocument::replace(qint64 offset, qint64 length, QByteArrayView utf8, Kind kind)
{
    offset = std::clamp<qint64>(offset, 0, size_);
    length = std::clamp<qint64>(length, 0, size_ - offset);
    if (length == 0 && utf8.isEmpty())
        return;
    std::vector<Piece> removed = piecesIn(offset, length);
    std::vector<Piece> inserted = store(utf8);
    apply(offset, length, inserted);
    redo_.clear();

    // Only the newest undo step can grow, and only while calls keep the same Typing or Erasing
    // kind; endTyping(), undo() and redo() close it.
    Edit* open = kind != Kind::Other && kind == openKind_ && !undo_.empty() ? &undo_.back() : nullptr;
    // e.g. "ab" inserted at 10, then "c" at 12, make one step inserting 3 bytes at 10.
    if (open && kind == Kind::Typing && length == 0 && open->offset + open->insertedLength == offset) {
        open->inserted.insert(open->inserted.end(), inserted.begin(), inserted.end());
        open->insertedLength += utf8.size();
    } else if (open && kind == Kind::Erasing && utf8.isEmpty() && open->insertedLength == 0
               && offset + length == open->offset) {
        // Backspacing: erasing 1 byte at 9 after a step that erased from 10 moves the step to 9,
        // with the new bytes in front.
        open->removed.insert(open->removed.begin(), removed.begin(), removed.end());
        open->offset = offset;
        open->removedLength += length;
    } else if (open && kind == Kind::Erasing && utf8.isEmpty() && open->insertedLength == 0
               && offset == open->offset) {
        open->removed.insert(open->removed.end(), removed.begin(), removed.end());
        open->removedLength += length;
    } else {
        undo_.push_back({offset, length, utf8.size(), std::move(removed), std::move(inserted)});
    }
    openKind_ = kind;
}

void PreviewDocument::endTyping()
{
    openKind_ = Kind::Other;
}

bool PreviewDocument::canUndo() const
{
    return !undo_.empty();
}

bool PreviewDocument::canRedo() const
{
    return !redo_.empty();
}

qint64 PreviewDocument::undo()
{
    openKind_ = Kind::Other;
    if (undo_.empty())
        return 0;
    Edit edit = std::move(undo_.back());
    undo_.pop_back();
    // The inserted bytes go out and the removed pieces, still pointing at their bytes in the
    // blocks, come back; the caret lands after the restored text.
    apply(edit.offset, edit.insertedLength, edit.removed);
    const qint64 caret = edit.offset + edit.removedLength;
    redo_.push_back(std::move(edit));
    return caret;
}

qint64 PreviewDocument::redo()
{
    openKind_ = Kind::Other;
    if (redo_.empty())
        return 0;
    Edit edit = std::move(redo_.back());
    redo_.pop_back();
    // Made again from the stored pieces, copying no text; the caret lands after the inserted text.
    apply(edit.offset, edit.removedLength, edit.inserted);
    const qint64 caret = edit.offset + edit.insertedLength;
    undo_.push_back(std::move(edit));
    return caret;
}
