/*
 * Keeps placed_ in text order, each entry with running byte offset, LF count and UTF-16 surplus,
 * plus totals for the whole text. append() adds at the end and bumps the totals. replace() splits
 * pieces at both ends of the range, swaps the pieces between, rejoins neighbours and reindexes to
 * the end. The binary searches rely on those running values never decreasing along placed_.
 */
#include "preview/line_index.h"

#include <algorithm>

void LineIndex::clear()
{
    placed_.clear();
    size_ = 0;
    lineFeeds_ = 0;
    surplus_ = 0;
}

void LineIndex::append(const Piece& piece)
{
    // Joining keeps placed_ short when stored text arrives in chunks that lie side by side in one
    // block.
    if (!placed_.empty() && placed_.back().piece.continuedBy(piece))
        placed_.back().piece.extendBy(piece);
    else
        placed_.push_back({piece, size_, lineFeeds_, surplus_});
    size_ += piece.length;
    lineFeeds_ += piece.lineFeeds;
    surplus_ += piece.surplus;
}

size_t LineIndex::pieceAt(qint64 offset) const
{
    // The first piece starting after offset is found and the one before it holds the byte: with
    // pieces at 0, 10 and 25, offset 10 gives index 1. Callers keep offset within [0, size()).
    const auto after = std::upper_bound(placed_.begin(), placed_.end(), offset,
                                        [](qint64 at, const Placed& placed) { return at < placed.offset; });
    return size_t(after - placed_.begin()) - 1;
}

size_t LineIndex::pieceAtUnit(qint64 units) const
{
    const auto after = std::upper_bound(placed_.begin(), placed_.end(), units, [](qint64 at, const Placed& placed) {
        return at < placed.offset - placed.surplus;
    });
    // Clamped so that a negative unit count still yields piece 0.
    return size_t(std::max<qsizetype>(after - placed_.begin(), 1)) - 1;
}

std::vector<Piece> LineIndex::piecesIn(qint64 offset, qint64 length) const
{
    std::vector<Piece> found;
    // A zero length starts past the end so the loop never runs; only the first piece can start
    // before offset, and only the end pieces are cut.
    for (size_t index = length > 0 ? pieceAt(offset) : placed_.size(); length > 0; ++index) {
        const Piece& piece = placed_[index].piece;
        const auto skip = quint32(offset - placed_[index].offset);
        const auto count = quint32(std::min<qint64>(length, piece.length - skip));
        found.push_back(skip == 0 && count == piece.length ? piece
                                                           : blocks_.pieceOf(piece.block, piece.start + skip, count));
        offset += count;
        length -= count;
    }
    return found;
}

size_t LineIndex::splitAt(qint64 offset)
{
    // At or past the end there is nothing to split: the index one past the last piece ends an
    // erase range at the end.
    if (offset >= size_)
        return placed_.size();
    const size_t index = pieceAt(offset);
    const auto skip = quint32(offset - placed_[index].offset);
    if (skip == 0)
        return index;
    const Piece whole = placed_[index].piece;
    const Piece front = blocks_.pieceOf(whole.block, whole.start, skip);
    const Piece back = blocks_.pieceOf(whole.block, whole.start + skip, whole.length - skip);
    placed_[index].piece = front;
    // The back half starts where the front ends: a 50-byte piece at 100 split at 120 leaves 20
    // bytes at 100 and 30 at 120.
    placed_.insert(placed_.begin() + qsizetype(index) + 1,
                   {back, offset, placed_[index].lines + front.lineFeeds, placed_[index].surplus + front.surplus});
    return index + 1;
}

void LineIndex::replace(qint64 offset, qint64 removeLength, const std::vector<Piece>& inserted)
{
    const size_t first = splitAt(offset);
    // Split after the first split, so this index already counts any entry that split inserted.
    const size_t last = splitAt(offset + removeLength);
    const auto gap = placed_.erase(placed_.begin() + qsizetype(first), placed_.begin() + qsizetype(last));
    const auto at = placed_.insert(gap, inserted.size(), Placed{});
    for (size_t i = 0; i < inserted.size(); ++i)
        at[qsizetype(i)].piece = inserted[i];
    // Typing and undone splits leave pieces that continue each other, and
    // only where the edit happened: its ends and what it put in.
    const size_t from = first > 0 ? first - 1 : 0;
    join(from, std::min(first + inserted.size() + 1, placed_.size()));
    // Reindexing runs to the end, since every later piece's offset and counts move with the edit.
    reindexFrom(from);
}

size_t LineIndex::join(size_t first, size_t last)
{
    if (last - first < 2)
        return last;
    size_t kept = first;
    for (size_t index = first + 1; index < last; ++index) {
        // Entries are compacted in place: kept is the last one written, and each later entry
        // either extends it or moves down next to it.
        if (placed_[kept].piece.continuedBy(placed_[index].piece))
            placed_[kept].piece.extendBy(placed_[index].piece);
        else
            placed_[++kept] = placed_[index];
    }
    placed_.erase(placed_.begin() + qsizetype(kept) + 1, placed_.begin() + qsizetype(last));
    return kept + 1;
}

void LineIndex::reindexFrom(size_t first)
{
    qint64 offset = 0, lines = 0, surplus = 0;
    if (first > 0 && first <= placed_.size()) {
        const Placed& before = placed_[first - 1];
        offset = before.offset + before.piece.length;
        lines = before.lines + before.piece.lineFeeds;
        surplus = before.surplus + before.piece.surplus;
    }
    for (size_t index = first; index < placed_.size(); ++index) {
        placed_[index].offset = offset;
        placed_[index].lines = lines;
        placed_[index].surplus = surplus;
        offset += placed_[index].piece.length;
        lines += placed_[index].piece.lineFeeds;
        surplus += placed_[index].piece.surplus;
    }
    size_ = offset;
    lineFeeds_ = lines;
    surplus_ = surplus;
}

qint64 LineIndex::lineStart(qint64 line) const
{
    // The piece holding the line's LF is the last one with fewer LFs in front.
    const auto holder = std::lower_bound(placed_.begin(), placed_.end(), line,
                                         [](const Placed& placed, qint64 wanted) { return placed.lines < wanted; });
    const Placed& placed = *(holder - 1);
    return placed.offset + blocks_.lineFeedIn(placed.piece, line - placed.lines - 1) + 1;
}

qint64 LineIndex::lineOf(qint64 offset) const
{
    if (offset <= 0)
        return 0;
    // The byte before offset is looked up, so offset equal to size() still finds a piece.
    const size_t index = pieceAt(offset - 1);
    const Placed& placed = placed_[index];
    return placed.lines + blocks_.lineFeedsBefore(placed.piece, quint32(offset - placed.offset));
}
