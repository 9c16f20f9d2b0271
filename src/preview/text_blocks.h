#pragma once

#include "preview/block_preparer.h"
#include "preview/piece.h"
#include "preview/text_chunk.h"

#include <QByteArrayView>

#include <array>
#include <future>
#include <memory>
#include <vector>

class XmlRows;

// Rows of a conversion that XmlRows makes again when their text is asked for.
struct GeneratedRun {
    std::shared_ptr<const XmlRows> rows;
    qsizetype line = 0;  // where the first data line starts in the table text
    qsizetype next = 0;  // where the line after the last one starts
    qint64 count = 0;    // data lines
    bool useRowTags = true;
};

// Where the document's text is. Stored blocks hold text that came as text
// (typed, pasted, or written by a conversion as it stands) and are only ever
// appended to, so their bytes never move or change; generated blocks hold
// runs of a conversion's rows, and their text is made when it is read and
// kept in a small cache of recently made blocks. What is read of either is
// held (TextChunk), so it outlives any later reading. The LFs and the UTF-16
// marks of a block are noted as its text is stored, or made. Edits refer to
// the text by pieces of blocks.
class TextBlocks {
public:
    TextBlocks();
    ~TextBlocks();  // waits for a block being made ahead
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    void clear();
    // Copies `utf8` in after the text stored before; the pieces it now fills, in order.
    std::vector<Piece> store(QByteArrayView utf8);
    // A block made of `run`: `length` bytes with `lineFeeds` LFs and `surplus`
    // bytes beyond their UTF-16 units, as the conversion counted them. The piece of all of it.
    Piece generate(GeneratedRun run, quint32 length, quint32 lineFeeds, quint32 surplus);
    // The piece of a block's text, with the LFs that lie in it.
    Piece pieceOf(int block, quint32 start, quint32 length) const;

    // Whether the piece is of a generated block, and the rows that make it
    // (runLengthOf bytes): all of its block, of which the piece holds the
    // bytes from piece.start on.
    static bool isGenerated(const Piece& piece) { return piece.block < 0; }
    const GeneratedRun& runOf(const Piece& piece) const { return generated_[size_t(-1 - piece.block)].first; }
    quint32 runLengthOf(const Piece& piece) const { return generated_[size_t(-1 - piece.block)].second; }
    // Which text the block numbers name: new at every clear(), never the same in two.
    quint64 generation() const { return generation_; }

    // The piece's bytes from `skip` on.
    TextChunk chunkOf(const Piece& piece, quint32 skip) const;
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
    // Bytes of generated blocks made so far.
    qint64 madeBytes() const { return madeBytes_; }

private:
    struct Block;
    struct Stored;
    struct Made;
    // The block's text; with `marked` its LFs and units marks too.
    std::shared_ptr<const Block> text(int block, bool marked) const;
    std::shared_ptr<const Block> made(int generated, bool marked) const;
    // Makes the block that follows the one just made, in the direction the
    // reading goes, on another thread, into `spare` when there is one.
    void makeAhead(int generated, std::shared_ptr<Made> spare) const;
    // Waits for the block being made ahead; null when none is.
    std::shared_ptr<Made> takeAhead() const;
    // Whether a made block may be made again into: no chunk holds it, and
    // its buffer is not one to give back.
    static bool reusable(const std::shared_ptr<Made>& made);
    // Bytes minus units in front of `at` in the block, read from the mark before it.
    // The counts are kept modulo 2^32: in front of a cut four-byte lead it is -1.
    qint32 surplusBefore(int block, quint32 at) const;

    std::vector<std::shared_ptr<Stored>> stored_;
    std::vector<std::pair<GeneratedRun, quint32>> generated_;  // with its length
    // A made block is made again into only while this cache holds it alone.
    mutable std::array<std::shared_ptr<Made>, 8> made_;
    mutable std::future<std::shared_ptr<Made>> ahead_;
    mutable int lastMade_ = -1;
    mutable quint64 reads_ = 0;
    mutable qint64 madeBytes_ = 0;
    BlockPreparer largeBlocks_;
    mutable qint64 unitScans_ = 0;
    quint64 generation_;
};
