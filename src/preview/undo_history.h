#pragma once

#include "preview/piece.h"

#include <vector>

// How an edit was made: typing continues the typing step just before it when
// it goes on where that stopped; erasing (Backspace, Delete) likewise
// continues the erasing just before it.
enum class EditKind { Other, Typing, Erasing };

// One step: at `offset`, the text of `removed` was replaced by that of
// `inserted`. Steps keep pieces of the stored text, never copies of it.
struct Edit {
    qint64 offset;
    qint64 removedLength;
    qint64 insertedLength;
    std::vector<Piece> removed;
    std::vector<Piece> inserted;
};

// The steps that can be undone and redone.
class UndoHistory {
public:
    void clear();
    // Notes an edit just made; a typing or erasing step that goes on takes it in.
    void record(Edit edit, EditKind kind);
    // The next edit starts a step of its own (the caret was moved).
    void endTyping() { openKind_ = EditKind::Other; }

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The step to make now, turned around and moved to the other list: undo
    // gives the last step reversed, redo the last undone one forwards again.
    // Null when there is none.
    const Edit* undo() { return move(undo_, redo_); }
    const Edit* redo() { return move(redo_, undo_); }

private:
    const Edit* move(std::vector<Edit>& from, std::vector<Edit>& to);
    bool joinsOpenStep(const Edit& edit, EditKind kind) const;

    // Both hold steps as they are to be made next: redo_ holds the undone
    // ones reversed.
    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    EditKind openKind_ = EditKind::Other;  // the kind of the last edit while it may go on
};
