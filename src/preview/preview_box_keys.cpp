// The keyboard and input methods.
#include "preview/preview_box.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace {
// A typed text that goes into the document as it is: no control characters.
bool isPrintable(const QString& text)
{
    // Empty text, as from a key that types nothing, is not printable; neither is any C0 control,
    // tab included, or DEL.
    return !text.isEmpty()
        && std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}
}

bool PreviewBox::moveByKey(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        flush();
        // The anchor goes to 0 and the caret then extends to the end, selecting the whole text.
        selection_.moveTo(0, false);
        moveCaret(document_.size(), true);
        return true;
    }
    // The keypad flag is dropped so keypad arrows, Home and End act like the main ones; Alt or
    // Meta leaves the key unhandled.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    const qint64 caret = selection_.caret();
    const qint64 line = document_.lineOf(caret);
    // A plain Left or Right on a selection goes to its side.
    const bool collapse = !shift && !control && !selection_.isEmpty();

    int lines = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        // Ctrl steps by word; otherwise previousPosition() steps over a whole UTF-8 sequence or a
        // CR LF pair. Shift extends the selection.
        moveCaret(collapse  ? selection_.start()
                  : control ? selection_.previousWord()
                            : document_.previousPosition(caret),
                  shift);
        return true;
    case Qt::Key_Right:
        moveCaret(collapse ? selection_.end() : control ? selection_.nextWord() : document_.nextPosition(caret),
                  shift);
        return true;
    case Qt::Key_Home:
        moveCaret(control ? 0 : document_.lineStart(line), shift);
        return true;
    case Qt::Key_End:
        // lineEnd() stops before the CR of a CR LF, so End lands in front of the line break.
        moveCaret(control ? document_.size() : document_.lineEnd(line), shift);
        return true;
    case Qt::Key_Up:
        lines = -1;
        break;
    case Qt::Key_Down:
        lines = 1;
        break;
    case Qt::Key_PageUp:
        lines = -visibleLines();
        break;
    case Qt::Key_PageDown:
        lines = visibleLines();
        break;
    default:
        return false;
    }
    // Up and down keep to the column the caret had when they began.
    const qreal x = wantedX_ >= 0 ? wantedX_ : caretX();
    const qint64 target = std::clamp<qint64>(line + lines, 0, document_.lineCount() - 1);
    if (std::abs(lines) > 1) {  // a page: the view moves along with the caret
        QScrollBar* bar = verticalScrollBar();
        // The scroll bar moves by the same count, kept inside its range.
        bar->setValue(int(std::clamp<qint64>(bar->value() + lines, bar->minimum(), bar->maximum())));
    }
    moveCaret(offsetInLine(target, x), shift);
    // Stored after the move so a following Up or Down starts from the same x.
    wantedX_ = x;
    return true;
}

bool PreviewBox::editByKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // Ctrl+Insert, Shift+Delete and Shift+Insert are the older copy, cut and paste keys.
    if (event->matches(QKeySequence::Copy) || (key == Qt::Key_Insert && modifiers == Qt::ControlModifier)) {
        copy();
    } else if (event->matches(QKeySequence::Cut) || (key == Qt::Key_Delete && modifiers == Qt::ShiftModifier)) {
        cut();
    } else if (event->matches(QKeySequence::Paste) || (key == Qt::Key_Insert && modifiers == Qt::ShiftModifier)) {
        paste();
    } else if (event->matches(QKeySequence::Undo)) {
        undoOrRedo(true);
    } else if (event->matches(QKeySequence::Redo)) {
        undoOrRedo(false);
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(modifiers & ~Qt::ShiftModifier)) {
        // Enter, with or without Shift, types a CR LF.
        typeText("\r\n");
    } else if (key == Qt::Key_Tab && modifiers == Qt::ControlModifier) {
        typeText("\t");
    } else if (key == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier)) {
        erase(true);
    } else if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        erase(false);
    } else if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
               && isPrintable(event->text())) {
        typeText(event->text().toUtf8());
    } else {
        return false;
    }
    return true;
}

bool PreviewBox::event(QEvent* event)
{
    // The keys the box acts on are not shortcuts of the window around it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        for (QKeySequence::StandardKey standard : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                                                   QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll,
                                                   QKeySequence::Find, QKeySequence::FindNext,
                                                   QKeySequence::FindPrevious}) {
            if (key->matches(standard)) {
                // Accepting the override makes Qt deliver the key to keyPressEvent() instead of
                // firing the window's shortcut.
                event->accept();
                return true;
            }
        }
        // Home, End, Insert and Delete are claimed with any modifiers; printable text only without
        // Ctrl, Alt or Meta.
        if ((plain && isPrintable(key->text())) || key->key() == Qt::Key_Home || key->key() == Qt::Key_End
            || key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete
            || (key->key() == Qt::Key_Tab && modifiers == Qt::ControlModifier)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void PreviewBox::keyPressEvent(QKeyEvent* event)
{
    // Finding, moving and editing get the key in that order and the first to take it wins; an
    // ignored key goes on to the parent.
    if (findByKey(event) || moveByKey(event) || editByKey(event))
        event->accept();
    else
        event->ignore();
}

void PreviewBox::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text is typed; preedit text is not put in the document.
    if (!event->commitString().isEmpty())
        typeText(event->commitString().toUtf8());
    event->accept();
}

QVariant PreviewBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // The caret rectangle is in viewport coordinates; the input method wants widget
        // coordinates, hence the viewport's offset.
        return caretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
