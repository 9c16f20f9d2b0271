#pragma once

#include "preview/block_preparer.h"
#include "preview/piece.h"

#include <QByteArrayView>

#include <memory>
#include <vector>

// Where the document's text is stored: blocks that are only ever appended
// to, so their bytes never move or change, with the LFs of each block
// indexed as the text arrives. Edits refer to the stored text by pieces.
class TextBlocks {
public:
    TextBlocks();
    ~TextBlocks();
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    void clear();
    // Copies `utf8` in after the text stored before; the pieces it now fills, in order.
    std::vector<Piece> store(QByteArrayView utf8);
    // The piece of a block's stored text, with the LFs that lie in it.
    Piece pieceOf(int block, quint32 start, quint32 length) const;

    const char* bytes(const Piece& piece) const { return blockData(piece.block) + piece.start; }
    // Where the piece's n-th LF is, counted from the piece's start.
    quint32 lineFeedIn(const Piece& piece, qint64 n) const;
    // How many of the piece's LFs lie in its first `length` bytes.
    qint64 lineFeedsBefore(const Piece& piece, quint32 length) const;

    // UTF-16 units: the piece's first `length` bytes make this many.
    qint64 unitsBefore(const Piece& piece, quint32 length) const;
    // The bytes from the piece's start that make `units` units (Utf16Units::bytesFor).
    quint32 bytesForUnits(const Piece& piece, qint64 units) const;
    // Stored bytes read so far to count units: each question reads at most
    // a stretch between two marks, however long the text in front.
    qint64 unitScans() const { return unitScans_; }

private:
    struct Block;
    const char* blockData(int block) const;
    // Counts the block's bytes from `used` on as they are stored, marking the way.
    quint32 countUnits(Block& block, quint32 length);
    // Bytes minus units in front of `at` in the block, read from the mark before it.
    // The counts are kept modulo 2^32: in front of a cut four-byte lead it is -1.
    qint32 surplusBefore(int block, quint32 at) const;

    std::vector<std::unique_ptr<Block>> blocks_;
    BlockPreparer largeBlocks_;
    mutable qint64 unitScans_ = 0;
};
