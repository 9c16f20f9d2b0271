#pragma once

#include "preview/piece.h"
#include "preview/text_blocks.h"

#include <vector>

// The document's pieces in order, each with where it starts in the text and
// how many LFs lie in front of it, so that a byte offset or a line number
// finds its piece by binary search. An edit reindexes only from where it
// happened on, so its cost does not grow with the text in front of it.
class LineIndex {
public:
    explicit LineIndex(const TextBlocks& blocks) : blocks_(blocks) {}

    void clear();
    // Adds at the end, joining what continues the last piece.
    void append(const Piece& piece);
    // Puts `inserted` in place of `removeLength` bytes at `offset`.
    void replace(qint64 offset, qint64 removeLength, const std::vector<Piece>& inserted);
    // The pieces that hold the text in that range, cut to it.
    std::vector<Piece> piecesIn(qint64 offset, qint64 length) const;

    qint64 size() const { return size_; }
    qint64 lineFeeds() const { return lineFeeds_; }
    size_t pieceCount() const { return placed_.size(); }
    const Piece& piece(size_t index) const { return placed_[index].piece; }
    qint64 pieceOffset(size_t index) const { return placed_[index].offset; }
    size_t pieceAt(qint64 offset) const;  // the piece holding the byte at offset

    // UTF-16 units: bytes beyond the units in the whole text, the units in
    // front of a piece, and the piece holding a unit.
    qint64 surplus() const { return surplus_; }
    qint64 pieceUnits(size_t index) const { return placed_[index].offset - placed_[index].surplus; }
    size_t pieceAtUnit(qint64 units) const;

    // Where line `line` (1 to lineFeeds()) starts: after the LF that ends the one before.
    qint64 lineStart(qint64 line) const;
    // The LFs in front of `offset`.
    qint64 lineOf(qint64 offset) const;

private:
    struct Placed {
        Piece piece;
        qint64 offset;  // where it starts in the text
        qint64 lines;   // LFs in front of it
        qint64 surplus; // bytes beyond UTF-16 units in front of it
    };

    // Splits the piece holding `offset` so that a piece starts there; returns its index.
    size_t splitAt(qint64 offset);
    // Joins the pieces in [first, last) that continue each other; returns the new `last`.
    size_t join(size_t first, size_t last);
    void reindexFrom(size_t first);

    const TextBlocks& blocks_;
    std::vector<Placed> placed_;
    qint64 size_ = 0;
    qint64 lineFeeds_ = 0;
    qint64 surplus_ = 0;
};
