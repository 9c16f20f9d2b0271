// The mouse, the focus, the timers (the caret's blink, scrolling while
// dragging) and the X11 primary selection.
#include "preview/widget/preview_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>

namespace {
// Each tick of the auto-scroll moves the view one line (see timerEvent), so a held drag scrolls
// about twenty lines a second.
constexpr int autoScrollInterval = 50;  // ms
}

void PreviewBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The right button only takes focus; the menu comes from contextMenuEvent, and the caret and
    // selection stay where they are.
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    // The middle button pastes the X11 primary selection at the point under the pointer; where the
    // platform has no primary selection, it only takes focus.
    if (event->button() == Qt::MiddleButton) {
        setFocus(Qt::MouseFocusReason);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection())
            pasteAt(offsetAt(point), clipboard->mimeData(QClipboard::Selection));
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QStyleHints* hints = QGuiApplication::styleHints();
    // A press within the double-click time and distance of the last double-click counts as a third
    // click and selects the whole line; e.g. with 400 ms and 4 px, a press 300 ms later and 3 px
    // away qualifies.
    const bool tripleClick = sinceDoubleClick_.isValid()
        && sinceDoubleClick_.elapsed() < hints->mouseDoubleClickInterval()
        && (point - doubleClickPoint_).manhattanLength() <= hints->mouseDoubleClickDistance();
    // The mark is spent either way, so a fourth quick press starts a plain click again.
    sinceDoubleClick_.invalidate();
    wordDrag_ = false;
    lineDrag_ = tripleClick;
    if (tripleClick) {
        flush();
        cursor_.selectLineAt(offsetAt(point));
        // The line's bounds become the fixed unit that a following drag grows from in extendDrag.
        dragFrom_ = selection_.start();
        dragTo_ = selection_.end();
        moveCaret(selection_.caret(), true);
    } else {
        // With Shift the press extends the current selection, as a drag does, instead of placing a
        // lone caret.
        moveCaret(offsetAt(point), event->modifiers() & Qt::ShiftModifier);
    }
    offerPrimary();
    // From here on mouseMoveEvent extends the selection, until the left button is released.
    selecting_ = true;
    dragPoint_ = point;
    event->accept();
}

void PreviewBox::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without the left button held, or when no press started a selection, change nothing.
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return;
    dragPoint_ = event->position().toPoint();
    // Beyond the edges the view scrolls on its own while the button is held.
    if (viewport()->rect().contains(dragPoint_))
        autoScroll_.stop();
    else if (!autoScroll_.isActive())
        autoScroll_.start(autoScrollInterval, this);
    extendDrag();
}

// The caret follows the pointer to the edge of the view; beyond it only the
// auto-scroll moves the view, at its own pace.
void PreviewBox::extendDrag()
{
    const QRect area = viewport()->rect();
    // Clamping keeps the offset on a shown line; e.g. a pointer 40 px above the view is read at y
    // = 0, the first visible line.
    const QPoint inside(std::clamp(dragPoint_.x(), area.left(), area.right()),
                        std::clamp(dragPoint_.y(), area.top(), area.bottom()));
    const qint64 offset = offsetAt(inside);
    // After a double or triple click the selection grows by whole words or lines, and always keeps
    // the unit first picked (dragFrom_ to dragTo_).
    if (wordDrag_ || lineDrag_) {
        cursor_.extendByUnits(dragFrom_, dragTo_, offset,
                                 lineDrag_ ? TextSelection::Unit::Line : TextSelection::Unit::Word);
        moveCaret(selection_.caret(), true);
    } else {
        moveCaret(offset, true);
    }
    // The primary selection is updated after every step, so it always matches what is currently
    // selected.
    offerPrimary();
}

void PreviewBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the left button ends the drag, and the auto-scroll stops with it.
    if (event->button() == Qt::LeftButton) {
        selecting_ = false;
        autoScroll_.stop();
    }
}

void PreviewBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qint64 offset = offsetAt(event->position().toPoint());
    flush();
    cursor_.selectWordAt(offset);
    dragFrom_ = selection_.start();
    dragTo_ = selection_.end();
    moveCaret(selection_.caret(), true);
    offerPrimary();
    // A drag that follows grows by words from this one.
    selecting_ = true;
    wordDrag_ = true;
    lineDrag_ = false;
    // Starts the clock that mousePressEvent reads to recognise a triple click.
    sinceDoubleClick_.start();
    doubleClickPoint_ = event->position().toPoint();
}

void PreviewBox::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createContextMenu();
    // popup() returns at once, so the menu deletes itself when it closes rather than at the end of
    // this method.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A menu opened from the keyboard appears under the caret instead of at the pointer.
    const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
    menu->popup(byKey ? viewport()->mapToGlobal(caretRect().bottomLeft()) : event->globalPos());
    event->accept();
}

// The primary selection is handed out once per run of selecting and then
// only told where the selection went; its text is read when asked for.
void PreviewBox::offerPrimary()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // An empty selection offers nothing, so a click that only moves the caret leaves the previous
    // owner's primary selection in place.
    if (selection_.isEmpty() || !clipboard->supportsSelection())
        return;
    // While the object already offered is still live, it is only moved to the new bounds and the
    // clipboard is not set again.
    if (primary_ && primary_->isLive()) {
        primary_->follow(selection_.start(), selection_.end());
        return;
    }
    primary_ = new PrimarySelection(document_);
    primary_->follow(selection_.start(), selection_.end());
    // The clipboard takes ownership of the new object.
    clipboard->setMimeData(primary_, QClipboard::Selection);
}

void PreviewBox::focusInEvent(QFocusEvent* event)
{
    // Focus shows the caret at once and starts it blinking.
    restartBlink();
    QAbstractScrollArea::focusInEvent(event);
}

void PreviewBox::focusOutEvent(QFocusEvent* event)
{
    blink_.stop();
    document_.endTyping();
    // The repaint hides the caret, since paintEvent draws it only while the view has focus.
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void PreviewBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == blink_.timerId()) {
        // Each blink tick toggles the caret and repaints only its rectangle.
        caretShown_ = !caretShown_;
        viewport()->update(caretRect());
    } else if (event->timerId() == autoScroll_.timerId()) {
        const QRect area = viewport()->rect();
        QScrollBar* bar = verticalScrollBar();
        // Each auto-scroll tick moves one line toward the pointer; a pointer beyond only the left
        // or right edge scrolls nothing but still extends the drag.
        if (dragPoint_.y() < area.top())
            bar->setValue(bar->value() - 1);
        else if (dragPoint_.y() > area.bottom())
            bar->setValue(bar->value() + 1);
        extendDrag();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void PreviewBox::restartBlink()
{
    caretShown_ = true;
    // Each phase lasts half the flash time: 1000 ms gives 500 ms on and 500 ms off. A flash time
    // of zero or less leaves the caret shown and steady.
    const int interval = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (hasFocus() && interval > 0)
        blink_.start(interval, this);
    else
        blink_.stop();
}
