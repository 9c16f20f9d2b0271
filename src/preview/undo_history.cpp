/*
 * Keeps two stacks of Edits. record merges typing and erasing into the open step, while undo and
 * redo move the top step to the other stack with its removed and inserted parts swapped. Each
 * stored step is therefore the one to apply next. openKind_ names the kind that may still
 * continue; clear, move and endTyping reset it so the next edit starts a step of its own.
 */
#include "preview/undo_history.h"

#include <utility>

void UndoHistory::clear()
{
    undo_.clear();
    redo_.clear();
    openKind_ = EditKind::Other;
}

bool UndoHistory::joinsOpenStep(const Edit& edit, EditKind kind) const
{
    if (kind == EditKind::Other || kind != openKind_ || undo_.empty())
        return false;
    const Edit& open = undo_.back();
    if (kind == EditKind::Typing)
        return edit.removedLength == 0 && open.offset + open.insertedLength == edit.offset;
    // Erasing: Backspace ends where the step begins, Delete stays where it is.
    return edit.insertedLength == 0 && open.insertedLength == 0
        && (edit.offset + edit.removedLength == open.offset || edit.offset == open.offset);
}

void UndoHistory::record(Edit edit, EditKind kind)
{
    // Any new edit makes the undone steps impossible to redo.
    redo_.clear();
    if (!joinsOpenStep(edit, kind)) {
        undo_.push_back(std::move(edit));
    } else if (kind == EditKind::Typing) {
        Edit& open = undo_.back();
        open.inserted.insert(open.inserted.end(), edit.inserted.begin(), edit.inserted.end());
        open.insertedLength += edit.insertedLength;
    } else {
        Edit& open = undo_.back();
        // A Backspace edit lies before the step, so its pieces go in front. Open at 10 removing 1,
        // then Backspace at 9 removing 1, gives offset 9 and removedLength 2.
        const bool backwards = edit.offset < open.offset;
        open.removed.insert(backwards ? open.removed.begin() : open.removed.end(), edit.removed.begin(),
                            edit.removed.end());
        open.offset = edit.offset;
        open.removedLength += edit.removedLength;
    }
    openKind_ = kind;
}

const Edit* UndoHistory::move(std::vector<Edit>& from, std::vector<Edit>& to)
{
    openKind_ = EditKind::Other;
    if (from.empty())
        return nullptr;
    Edit edit = std::move(from.back());
    from.pop_back();
    std::swap(edit.removed, edit.inserted);
    std::swap(edit.removedLength, edit.insertedLength);
    to.push_back(std::move(edit));
    // The pointer stays valid only until the `to` list next changes.
    return &to.back();
}
