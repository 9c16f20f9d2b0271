// The keyboard.
#include "preview/widget/preview_box.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace {
// A typed text that goes into the document as it is: no control characters.
bool isPrintable(const QString& text)
{
    // Empty text counts as not printable, so keys that carry no text, such as arrows, fall
    // through. One control character, tab or DEL included, refuses the whole text.
    return !text.isEmpty()
        && std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Several bindings share a target: the moves to the start and end of a block go where the line's
// start and end keys go.
enum class Target {
    PreviousChar, NextChar, PreviousWord, NextWord, StartOfLine, EndOfLine,
    StartOfDocument, EndOfDocument, PreviousLine, NextLine, PreviousPage, NextPage
};

// The platform's keys for each move, without and with selecting.
struct Move {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    Target target;
};

// moveByKey takes the first entry whose key matches, and event() claims every key listed here.
constexpr Move moves[] = {
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Target::PreviousChar},
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Target::NextChar},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Target::PreviousWord},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Target::NextWord},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Target::StartOfLine},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Target::EndOfLine},
    {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, Target::StartOfLine},
    {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, Target::EndOfLine},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Target::StartOfDocument},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Target::EndOfDocument},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Target::PreviousLine},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Target::NextLine},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Target::PreviousPage},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Target::NextPage},
};

// Only event() reads this list, to claim these keys before the window's shortcuts see them.
constexpr QKeySequence::StandardKey edits[] = {
    QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
    QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Delete, QKeySequence::Backspace,
    QKeySequence::DeleteEndOfWord, QKeySequence::DeleteStartOfWord,
};

// Keys that work whatever the platform binds: the old clipboard keys, and
// both redo keys.
enum class Extra { None, Copy, Cut, Paste, Redo };
Extra extraKey(const QKeyEvent* event)
{
    // The keypad flag is dropped so that a keypad Insert or Delete counts as the main one. The
    // rest must match exactly, so Ctrl+Shift+Insert gives None.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_Insert && modifiers == Qt::ControlModifier)
        return Extra::Copy;
    if (key == Qt::Key_Delete && modifiers == Qt::ShiftModifier)
        return Extra::Cut;
    if (key == Qt::Key_Insert && modifiers == Qt::ShiftModifier)
        return Extra::Paste;
    if ((key == Qt::Key_Y && modifiers == Qt::ControlModifier)
        || (key == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)))
        return Extra::Redo;
    return Extra::None;
}
}

// Returns false when the key is no move, so keyPressEvent goes on to editByKey. Select All is
// handled here because editByKey has no branch for it.
bool PreviewBox::moveByKey(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return true;
    }
    const Move* found = nullptr;
    bool shift = false;
    for (const Move& move : moves) {
        if (event->matches(move.move) || event->matches(move.select)) {
            found = &move;
            // A key that matches both the moving and the selecting binding counts as selecting.
            shift = event->matches(move.select);
            break;
        }
    }
    if (!found)
        return false;
    flush();
    const qint64 caret = selection_.caret();
    const qint64 line = document_.lineOf(caret);
    // A plain Left or Right on a selection goes to its side.
    const bool collapse = !shift && !selection_.isEmpty();

    // Only the line and page targets break out of the switch; the others have already moved the
    // caret and returned.
    int lines = 0;
    switch (found->target) {
    case Target::PreviousChar:
        // With a selection from 5 to 9 and the caret at 9, a plain Left goes to 5, not to 8.
        moveCaret(collapse ? selection_.start() : document_.previousPosition(caret), shift);
        return true;
    case Target::NextChar:
        moveCaret(collapse ? selection_.end() : document_.nextPosition(caret), shift);
        return true;
    case Target::PreviousWord:
        // Word moves do not collapse the selection; the word positions come from the selection
        // object.
        moveCaret(selection_.previousWord(), shift);
        return true;
    case Target::NextWord:
        moveCaret(selection_.nextWord(), shift);
        return true;
    case Target::StartOfLine:
        moveCaret(document_.lineStart(line), shift);
        return true;
    case Target::EndOfLine:
        moveCaret(document_.lineEnd(line), shift);
        return true;
    case Target::StartOfDocument:
        moveCaret(0, shift);
        return true;
    case Target::EndOfDocument:
        moveCaret(document_.size(), shift);
        return true;
    case Target::PreviousLine:
        lines = -1;
        break;
    case Target::NextLine:
        lines = 1;
        break;
    case Target::PreviousPage:
        lines = -visibleLines();
        break;
    case Target::NextPage:
        lines = visibleLines();
        break;
    }
    // Up and down keep to the column the caret had when they began.
    const qreal x = wantedX_ >= 0 ? wantedX_ : caretX();
    const qint64 target = std::clamp<qint64>(line + lines, 0, document_.lineCount() - 1);
    if (std::abs(lines) > 1) {  // a page: the view moves along with the caret
        QScrollBar* bar = verticalScrollBar();
        // The bar moves by as many steps as the caret moves lines, kept within the bar's range.
        // Single-line moves leave the view alone here.
        bar->setValue(int(std::clamp<qint64>(bar->value() + lines, bar->minimum(), bar->maximum())));
    }
    moveCaret(offsetInLine(target, x), shift);
    // Kept so that the next Up or Down starts from this column rather than the caret's new one.
    wantedX_ = x;
    return true;
}

// The branches are tried in order and the first match wins, so Copy, Cut and Paste come before
// typed text. Each branch takes the platform's binding and, for the clipboard and redo, the extra
// keys too.
bool PreviewBox::editByKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const Extra extra = extraKey(event);
    if (event->matches(QKeySequence::Copy) || extra == Extra::Copy) {
        copy();
    } else if (event->matches(QKeySequence::Cut) || extra == Extra::Cut) {
        cut();
    } else if (event->matches(QKeySequence::Paste) || extra == Extra::Paste) {
        paste();
    } else if (event->matches(QKeySequence::Undo)) {
        edit([this] { return cursor_.undo(); });
    } else if (event->matches(QKeySequence::Redo) || extra == Extra::Redo) {
        edit([this] { return cursor_.redo(); });
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        edit([this] { return cursor_.eraseWord(true); });
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        edit([this] { return cursor_.eraseWord(false); });
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(modifiers & ~Qt::ShiftModifier)) {
        edit([this] { return cursor_.type("\r\n"); });
    } else if (key == Qt::Key_Tab && modifiers == Qt::ControlModifier) {
        edit([this] { return cursor_.type("\t"); });
    } else if (event->matches(QKeySequence::Backspace)
               || (key == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier))) {
        edit([this] { return cursor_.erase(true); });
    } else if (event->matches(QKeySequence::Delete)) {
        edit([this] { return cursor_.erase(false); });
    } else if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
               && isPrintable(event->text())) {
        edit([&] { return cursor_.type(event->text().toUtf8()); });
    } else {
        return false;
    }
    return true;
}

// Accepting a ShortcutOverride makes Qt deliver the key to this widget as a key press instead of
// firing a shortcut. The Find keys are claimed as well.
bool PreviewBox::event(QEvent* event)
{
    // The keys the box acts on are not shortcuts of the window around it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const bool standard =
            std::any_of(std::begin(edits), std::end(edits), [&](auto edit) { return key->matches(edit); })
            || std::any_of(std::begin(moves), std::end(moves),
                           [&](const Move& move) { return key->matches(move.move) || key->matches(move.select); })
            || key->matches(QKeySequence::Find) || key->matches(QKeySequence::FindNext)
            || key->matches(QKeySequence::FindPrevious);
        // Home and End are listed on their own as well as through the move bindings. Ctrl+Tab is
        // listed because editByKey types a tab for it.
        if (standard || extraKey(key) != Extra::None || (plain && isPrintable(key->text()))
            || key->key() == Qt::Key_Home || key->key() == Qt::Key_End
            || (key->key() == Qt::Key_Tab && modifiers == Qt::ControlModifier)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Find, then move, then edit: the first that takes the key wins. The anchor and caret are read
// beforehand, so offerPrimary runs only when the key changed the selection, as typing does by
// moving the caret.
void PreviewBox::keyPressEvent(QKeyEvent* event)
{
    const qint64 anchor = selection_.anchor();
    const qint64 caret = selection_.caret();
    if (findByKey(event) || moveByKey(event) || editByKey(event))
        event->accept();
    else
        event->ignore();
    if (selection_.anchor() != anchor || selection_.caret() != caret)
        offerPrimary();
}
