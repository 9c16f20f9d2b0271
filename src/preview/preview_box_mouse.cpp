// The mouse, the focus and the timers (the caret's blink, scrolling while dragging).
#include "preview/preview_box.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>

namespace {
constexpr int autoScrollInterval = 50;  // ms
}

void PreviewBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    moveCaret(offsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    selecting_ = true;
    dragPoint_ = event->position().toPoint();
    event->accept();
}

void PreviewBox::mouseMoveEvent(QMouseEvent* event)
{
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
    const QPoint inside(std::clamp(dragPoint_.x(), area.left(), area.right()),
                        std::clamp(dragPoint_.y(), area.top(), area.bottom()));
    moveCaret(offsetAt(inside), true);
}

void PreviewBox::mouseReleaseEvent(QMouseEvent* event)
{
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
    selection_.selectWordAt(offset);
    moveCaret(selection_.caret(), true);
    // A drag that follows keeps the word and extends from it.
    selecting_ = true;
}

void PreviewBox::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

void PreviewBox::focusInEvent(QFocusEvent* event)
{
    restartBlink();
    QAbstractScrollArea::focusInEvent(event);
}

void PreviewBox::focusOutEvent(QFocusEvent* event)
{
    blink_.stop();
    document_.endTyping();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void PreviewBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update(caretRect());
    } else if (event->timerId() == autoScroll_.timerId()) {
        const QRect area = viewport()->rect();
        QScrollBar* bar = verticalScrollBar();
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
    const int interval = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (hasFocus() && interval > 0)
        blink_.start(interval, this);
    else
        blink_.stop();
}
