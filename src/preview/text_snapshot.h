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
    // Adds a piece of `blocks` at the end.
    void add(const TextBlocks& blocks, const Piece& piece);

    qint64 size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    // The text in order, in the pieces it is held in, without a copy of the
    // whole; generated rows are made a batch at a time, ahead, on other threads.
    void forEachChunk(const std::function<void(QByteArrayView)>& visit) const;
    QByteArray toUtf8() const;  // the whole, in one allocation

private:
    struct Part {
        Piece piece;
        TextChunk stored;      // a stored piece's bytes
        GeneratedRun run;      // what makes a generated piece's block
        quint32 runLength = 0; // the bytes of that block
    };

    std::vector<Part> parts_;
    qint64 size_ = 0;
};
