#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <functional>
#include <future>
#include <memory>
#include <vector>

// The preview's text, held once as UTF-8. Appended text is stored in blocks
// that never move or change, with the line ends of each block indexed as it
// arrives; edits are a piece table over those blocks, so an edit copies only
// the text it inserts and undo keeps pieces, not copies of the text.
//
// Positions are byte offsets. A line ends after its LF; a CR right before
// the LF belongs to the line break.
class PreviewDocument {
public:
    PreviewDocument();
    ~PreviewDocument();
    PreviewDocument(const PreviewDocument&) = delete;
    PreviewDocument& operator=(const PreviewDocument&) = delete;

    void clear();                          // empties; forgets undo history
    void append(QByteArrayView utf8);      // adds at the end; not undoable; forgets undo history
    qint64 size() const;                   // bytes
    bool isEmpty() const;
    // The whole text in order, in the pieces it is held in (no copy of the whole).
    void forEachChunk(const std::function<void(QByteArrayView)>& visit) const;
    QByteArray toUtf8() const;             // a copy of the whole text
    QByteArray mid(qint64 offset, qint64 length) const;
    char at(qint64 offset) const;          // 0 outside the text

    // Lines: one more than the LFs in the text, so never fewer than one.
    qint64 lineCount() const;
    qint64 lineStart(qint64 line) const;
    // Where the line's text ends: before its CR LF or LF, or at the end of the text.
    qint64 lineEnd(qint64 line) const;
    qint64 lineOf(qint64 offset) const;
    QByteArray lineText(qint64 line) const;  // without its break

    // Caret positions: never inside a UTF-8 sequence, never between CR and LF.
    qint64 previousPosition(qint64 offset) const;
    qint64 nextPosition(qint64 offset) const;
    // `offset` itself when it is a caret position, else the one before it.
    qint64 validPosition(qint64 offset) const;
    // Bytes of the character that starts `bytes`: its UTF-8 sequence when that
    // is valid, else 1 (a stray byte counts as a character of its own).
    static int sequenceLength(QByteArrayView bytes);

    // Edits, each one undoable. Typing continues the step of the typing just
    // before it when it goes on where that stopped; erasing (Backspace,
    // Delete) likewise continues the erasing just before it.
    enum class Kind { Other, Typing, Erasing };
    // Puts `utf8` in place of `length` bytes at `offset` (an insertion when
    // `length` is 0, a removal when `utf8` is empty).
    void replace(qint64 offset, qint64 length, QByteArrayView utf8, Kind kind = Kind::Other);
    // The next edit starts a step of its own (the caret was moved).
    void endTyping();

    bool canUndo() const;
    bool canRedo() const;
    // Each returns where the caret goes: after the text it put back or redid.
    qint64 undo();
    qint64 redo();

private:
    struct Block;
    struct Piece;
    struct Edit;

    std::vector<Piece> piecesIn(qint64 offset, qint64 length) const;
    std::vector<Piece> store(QByteArrayView utf8);
    Piece makePiece(int block, quint32 start, quint32 length) const;
    void apply(qint64 offset, qint64 removeLength, const std::vector<Piece>& inserted);
    // Splits the piece holding `offset` so that a piece starts there; returns its index.
    size_t splitAt(qint64 offset);
    void reindex();
    size_t pieceAt(qint64 offset) const;  // the piece holding the byte at offset
    void forgetHistory();
    char* takeLargeBlock();

    std::vector<std::unique_ptr<Block>> blocks_;
    std::vector<Piece> pieces_;
    std::vector<qint64> pieceOffsets_;  // where each piece starts in the text
    std::vector<qint64> pieceLines_;    // LFs in front of each piece
    qint64 size_ = 0;
    qint64 lfCount_ = 0;
    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    Kind openKind_ = Kind::Other;  // the kind of the last edit while it may go on
    std::future<char*> spare_;     // the next large block, being prepared
};
