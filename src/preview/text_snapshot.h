#pragma once

#include "preview/piece.h"
#include "preview/text_blocks.h"
#include "preview/text_chunk.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <vector>

// A range of a document's text as it was when taken, kept as its pieces:
// stored text by the block it lies in, a conversion's rows by what makes
// them again. Taking one reads no text. It refers to no document, so later
// edits, a new conversion or the document's end leave it as it was; its
// bytes are read (and rows made) only when asked for.
class TextSnapshot {
public:
    TextSnapshot() = default;
    explicit TextSnapshot(const TextBlocks& blocks) : generation_(blocks.generation()) {}

    // Adds a piece of the blocks it was made for at the end.
    void add(const TextBlocks& blocks, const Piece& piece);

    qint64 size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    // The text in order, in the pieces it is held in, without a copy of the
    // whole; generated rows are made a batch at a time, ahead, on other
    // threads, and those that follow each other in a batch go as one piece.
    void forEachChunk(const std::function<void(QByteArrayView)>& visit) const;
    QByteArray toUtf8() const;  // the whole, in one allocation
    // Whether it is well-formed UTF-8 with every line break CR LF: what a
    // paste from outside would make of it is then the text itself.
    bool isAsPasted() const;

    // Its pieces, while `blocks` still hold what they name.
    bool isOf(const TextBlocks& blocks) const { return generation_ == blocks.generation(); }
    std::vector<Piece> pieces() const;

private:
    struct Part {
        Piece piece;
        TextChunk stored;      // a stored piece's bytes
        GeneratedRun run;      // what makes a generated piece's block
        quint32 runLength = 0; // the bytes of that block
    };

    std::vector<Part> parts_;
    qint64 size_ = 0;
    quint64 generation_ = 0;
};
