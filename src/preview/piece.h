#pragma once

#include <QtGlobal>

// A run of one block's text (stored, or generated when `block` is below
// zero), with the LFs it holds (indexes into the block's list of LFs) and
// its bytes beyond the UTF-16 units they make. The document is a sequence
// of pieces.
struct Piece {
    int block;
    quint32 start;
    quint32 length;
    quint32 firstLineFeed;
    quint32 lineFeeds;
    // Bytes minus UTF-16 units: below zero for a piece that ends in the lead
    // of a four-byte sequence whose rest lies in the next piece.
    qint32 surplus = 0;

    bool continuedBy(const Piece& next) const { return block == next.block && start + length == next.start; }
    void extendBy(const Piece& next)
    {
        length += next.length;
        lineFeeds += next.lineFeeds;
        surplus += next.surplus;
    }
};
