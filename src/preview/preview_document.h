#pragma once

#include "preview/line_index.h"
#include "preview/text_blocks.h"
#include "preview/text_snapshot.h"
#include "preview/undo_history.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <functional>
#include <vector>

// The preview's text, as UTF-8. A conversion's rows are not stored: they are
// generated blocks that the table text and the conversion's options make
// again when read; other appended text is stored in blocks that never move
// or change (TextBlocks). Edits are a piece table over those blocks
// (LineIndex), so an edit copies only the text it inserts and undo keeps
// pieces, not copies of the text (UndoHistory). Line numbers, offsets and
// UTF-16 positions come from the pieces' counts and the marks of the one
// block read, never from the whole text.
//
// Positions are byte offsets. A line ends after its LF; a CR right before
// the LF belongs to the line break.
class PreviewDocument {
public:
    PreviewDocument() = default;
    PreviewDocument(const PreviewDocument&) = delete;
    PreviewDocument& operator=(const PreviewDocument&) = delete;

    void clear();                          // empties; forgets undo history
    void append(QByteArrayView utf8);      // adds at the end; not undoable; forgets undo history
    // Adds the rows of `run` at the end, like append(): `length` bytes with
    // `lineFeeds` LFs and `surplus` bytes beyond their UTF-16 units.
    void appendGenerated(GeneratedRun run, quint32 length, quint32 lineFeeds, quint32 surplus);
    qint64 size() const { return index_.size(); }  // bytes
    bool isEmpty() const { return size() == 0; }
    // The whole text in order, in the pieces it is held in (no copy of the whole).
    void forEachChunk(const std::function<void(QByteArrayView)>& visit) const;
    // The range as it is now, kept whatever happens to the document later; reads no text.
    TextSnapshot snapshot(qint64 offset, qint64 length) const;
    QByteArray toUtf8() const;             // a copy of the whole text
    // The bytes from `offset` to the end of the piece that holds it (empty
    // at the end of the text), read in place and kept while the chunk is held.
    TextChunk chunkAt(qint64 offset) const;
    QByteArray mid(qint64 offset, qint64 length) const;
    char at(qint64 offset) const;          // 0 outside the text

    // Lines: one more than the LFs in the text, so never fewer than one.
    qint64 lineCount() const { return index_.lineFeeds() + 1; }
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

    // Edits, each one undoable.
    using Kind = EditKind;
    // Puts `utf8` in place of `length` bytes at `offset` (an insertion when
    // `length` is 0, a removal when `utf8` is empty); false when that changes nothing.
    bool replace(qint64 offset, qint64 length, QByteArrayView utf8, Kind kind = Kind::Other);
    // The same with a snapshot's text: its pieces themselves while they are
    // of this document's blocks, else its bytes stored.
    bool paste(qint64 offset, qint64 length, const TextSnapshot& text, Kind kind = Kind::Other);
    // The next edit starts a step of its own (the caret was moved).
    void endTyping() { history_.endTyping(); }

    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    // Each returns where the caret goes: after the text it put back or redid.
    qint64 undo() { return make(history_.undo()); }
    qint64 redo() { return make(history_.redo()); }

    // Positions in UTF-16 units, as Qt counts text, found without reading
    // the text in front: the count is kept up as the text changes.
    qint64 utf16Size() const { return size() - index_.surplus(); }
    qint64 utf16Of(qint64 offset) const;       // units in front of a byte offset
    qint64 offsetOfUtf16(qint64 units) const;  // the start of the character holding that unit
    // Stored bytes read so far to find positions in units.
    qint64 unitScans() const { return blocks_.unitScans(); }
    // Bytes of generated rows made so far to be read.
    qint64 madeBytes() const { return blocks_.madeBytes(); }

    // Told of every change of the text (edits, undo, appending, clearing),
    // as byte ranges, just before and just after it.
    class Watcher {
    public:
        virtual ~Watcher() = default;
        virtual void aboutToChange(qint64 /*offset*/, qint64 /*removed*/) {}
        virtual void changed(qint64 /*offset*/, qint64 /*inserted*/) {}
    };
    // Any number may watch, and stop while they are told. A watcher stops
    // before it goes, and before the document goes. Watching changes no text.
    void watch(Watcher* watcher) const;
    void unwatch(Watcher* watcher) const;

private:
    // What replace() and paste() share; `inserted` gives the new pieces
    // only once the edit is known to change the text.
    bool edit(qint64 offset, qint64 length, qint64 insertedLength, Kind kind,
              const std::function<std::vector<Piece>()>& inserted);
    qint64 make(const Edit* edit);
    template <typename Tell>
    void tell(Tell tell) const;
    // Bytes of the character at `offset`: a stray byte counts as one of its own.
    int characterLength(qint64 offset) const;
    // The first byte at or up to `lookBack` bytes before `from` that is no
    // UTF-8 continuation byte, or -1 when there is none.
    qint64 leadBefore(qint64 from, int lookBack) const;

    TextBlocks blocks_;
    LineIndex index_{blocks_};
    UndoHistory history_;
    mutable std::vector<Watcher*> watchers_;  // a watcher that stopped leaves a null, filled by the next
};
