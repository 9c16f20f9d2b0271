// Where the text is on screen, how it is painted, and the mouse.
#include "pages/preview_box.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int margin = 3;  // pixels left of the text
// Width given to each line's single row, 2^24 pixels, so that no line is broken or cut.
constexpr qreal unboundedWidth = 1 << 24;
constexpr int autoScrollInterval = 50;  // ms

// Decodes one line's bytes for showing: control characters (a bare CR among
// them) become their visible symbols, stray bytes the replacement character.
// `byteOf` gets, for every UTF-16 position and the end, its byte offset.
QString decodeLine(const QByteArray& bytes, std::vector<int>& byteOf)
{
    QString text;
    text.reserve(bytes.size());
    byteOf.clear();
    // One entry per UTF-16 unit plus the end; a line never decodes to more units than it has
    // bytes, so this is room enough.
    byteOf.reserve(size_t(bytes.size()) + 1);
    for (qsizetype at = 0; at < bytes.size();) {
        // A length of 1 with a lead of 0x80 or more is taken below as a stray byte.
        const int length = PreviewDocument::sequenceLength(QByteArrayView(bytes).sliced(at));
        const auto lead = uchar(bytes[at]);
        char32_t code = lead;
        if (length > 1) {
            // The mask keeps the lead's payload bits, 5, 4 or 3 of them for lengths 2, 3 and 4;
            // e.g. C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
            code = lead & (0xFF >> (length + 1));
            for (int i = 1; i < length; ++i)
                code = (code << 6) | (uchar(bytes[at + i]) & 0x3F);
        } else if (lead >= 0x80) {
            code = QChar::ReplacementCharacter;
        } else if (lead < 0x20 && lead != '\t') {
            // Unicode's Control Pictures run from U+2400, so CR (0x0D) shows as U+240D; tab is
            // left as a tab for the layout to place.
            code = 0x2400 + lead;
        } else if (lead == 0x7F) {
            code = 0x2421;
        }
        // A character above U+FFFF yields two UTF-16 units, and both map to its first byte, so
        // either unit finds the character's start.
        for (QChar unit : QChar::fromUcs4(code)) {
            text += unit;
            byteOf.push_back(int(at));
        }
        at += length;
    }
    // The closing entry maps the position after the last character to the line's byte length.
    byteOf.push_back(int(bytes.size()));
    return text;
}
}

// One line as shown: its layout and where its characters are in the document.
struct PreviewBox::Line {
    // Byte offset of the line's first byte in the document.
    qint64 start = 0;
    std::vector<int> byteOf;
    // Owned here, so a Line can be moved but not copied.
    std::unique_ptr<QTextLayout> layout;

    int positionOf(qint64 offset) const
    {
        // Clamps the offset into the line, then takes the first UTF-16 position at or after it;
        // with "é" then "a" (byteOf 0, 2, 3), an offset one byte into the é gives position 1.
        const auto rel = int(std::clamp<qint64>(offset - start, 0, byteOf.back()));
        return int(std::lower_bound(byteOf.begin(), byteOf.end(), rel) - byteOf.begin());
    }
    qint64 offsetOf(int position) const
    {
        // Positions out of range clamp to the line's first or last entry, so any cursor position
        // the layout returns maps to a byte of this line.
        return start + byteOf[size_t(std::clamp<int>(position, 0, int(byteOf.size()) - 1))];
    }
    // layLine creates exactly one row per layout.
    QTextLine text() const { return layout->lineAt(0); }
};

void PreviewBox::mousePressEvent(QMouseEvent* event)
{
    // The right button only takes focus and is accepted, so the caret and selection stay; buttons
    // other than the left are left alone.
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    // Passes true with Shift, as extendDrag does for every step of a drag.
    moveCaret(offsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    // Set here so that mouseMoveEvent and the auto-scroll extend the selection until the left
    // button is released.
    selecting_ = true;
    dragPoint_ = event->position().toPoint();
    event->accept();
}

void PreviewBox::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without the left button held, or after a press that started no drag, are ignored.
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
    // Clamped into the viewport, so the caret goes no further than the visible edge; the timer's
    // scrolling brings the next line under that edge.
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
    selectWordAt(offsetAt(event->position().toPoint()));
    // A drag that follows keeps the word and extends from it.
    selecting_ = true;
}

void PreviewBox::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted and nothing more, so no menu opens and the event does not go on to the parent.
    event->accept();
}

void PreviewBox::focusInEvent(QFocusEvent* event)
{
    // The caret shows at once on gaining focus instead of waiting out half a blink.
    restartBlink();
    QAbstractScrollArea::focusInEvent(event);
}

void PreviewBox::focusOutEvent(QFocusEvent* event)
{
    blink_.stop();
    document_.endTyping();
    // Repaints the whole view, since paintEvent draws the caret only while the box has focus.
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void PreviewBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == blink_.timerId()) {
        // Each tick flips the caret and repaints only its rectangle, so paintEvent lays out just
        // the caret's line.
        caretShown_ = !caretShown_;
        viewport()->update(caretRect());
    } else if (event->timerId() == autoScroll_.timerId()) {
        const QRect area = viewport()->rect();
        QScrollBar* bar = verticalScrollBar();
        // One line per tick, 20 lines a second at the 50 ms interval; the scroll bar clamps the
        // value at its ends.
        if (dragPoint_.y() < area.top())
            bar->setValue(bar->value() - 1);
        else if (dragPoint_.y() > area.bottom())
            bar->setValue(bar->value() + 1);
        // Moves the caret to the newly shown edge line even while the pointer stays still.
        extendDrag();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void PreviewBox::restartBlink()
{
    caretShown_ = true;
    // The flash time is one full on-off cycle, so each toggle takes half of it; a time of 0 leaves
    // the caret steady.
    const int interval = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (hasFocus() && interval > 0)
        blink_.start(interval, this);
    else
        blink_.stop();
}

// ---- Geometry and painting

int PreviewBox::lineHeight() const
{
    // At least 1, so the row divisions in offsetAt, visibleLines and paintEvent never divide by
    // zero.
    return std::max(1, fontMetrics().lineSpacing());
}

int PreviewBox::visibleLines() const
{
    return std::max(1, viewport()->height() / lineHeight());
}

qint64 PreviewBox::firstVisibleLine() const
{
    // The vertical scroll bar counts whole lines, not pixels.
    return verticalScrollBar()->value();
}

PreviewBox::Line PreviewBox::layLine(qint64 line) const
{
    // Each call decodes and lays out the line anew; no layout is kept between calls.
    Line laid;
    laid.start = document_.lineStart(line);
    const QString text = decodeLine(document_.lineText(line), laid.byteOf);
    laid.layout = std::make_unique<QTextLayout>(text, font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(Qt::LeftToRight);
    // Tab stops fall every eight space widths.
    option.setTabStopDistance(8 * QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')));
    laid.layout->setTextOption(option);
    laid.layout->setCacheEnabled(true);
    laid.layout->beginLayout();
    QTextLine row = laid.layout->createLine();
    row.setLineWidth(unboundedWidth);
    row.setPosition(QPointF(0, 0));
    laid.layout->endLayout();
    // Widens the horizontal range as wider lines are laid out; the range only grows here.
    noteWidth(row.naturalTextWidth());
    return laid;
}

qint64 PreviewBox::offsetAt(QPoint point) const
{
    // A point above the viewport counts as the line before the top one; e.g. y = 35 with 16-pixel
    // lines gives row 2.
    const qint64 row = point.y() < 0 ? -1 : point.y() / lineHeight();
    // Clamped so that points below the last line land on it.
    const qint64 line = std::clamp<qint64>(firstVisibleLine() + row, 0, document_.lineCount() - 1);
    // Converted to layout coordinates: the margin is taken off and the horizontal scroll added
    // back.
    return offsetInLine(line, point.x() - margin + horizontalScrollBar()->value());
}

qint64 PreviewBox::offsetInLine(qint64 line, qreal x) const
{
    const Line laid = layLine(line);
    // The layout's nearest cursor position for x is a UTF-16 position, so it is converted to a
    // byte offset before validPosition is applied.
    return document_.validPosition(laid.offsetOf(laid.text().xToCursor(x)));
}

qreal PreviewBox::caretX() const
{
    const Line laid = layLine(document_.lineOf(caret_));
    return laid.text().cursorToX(laid.positionOf(caret_));
}

QRect PreviewBox::caretRect() const
{
    const qint64 row = document_.lineOf(caret_) - firstVisibleLine();
    const int x = margin + int(std::floor(caretX())) - horizontalScrollBar()->value();
    // Three pixels wide around the caret's x and one row tall; the row is counted from the top
    // line, so the rectangle may lie outside the view.
    return QRect(x - 1, int(row * lineHeight()), 3, lineHeight());
}

void PreviewBox::noteWidth(qreal width) const
{
    // Only a new widest line changes the range, so laying out narrower lines costs no scroll-bar
    // update.
    if (width <= widest_)
        return;
    widest_ = width;
    horizontalScrollBar()->setMaximum(horizontalMaximum());
}

int PreviewBox::horizontalMaximum() const
{
    // Leaves room for the margin on both sides and the one-pixel caret; e.g. a 900-pixel widest
    // line in a 600-pixel view gives 900 + 6 + 1 - 600 = 307.
    return std::max(0, int(std::ceil(widest_)) + 2 * margin + 1 - viewport()->width());
}

void PreviewBox::updateScrollBars()
{
    const int page = visibleLines();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(page);
    vertical->setSingleStep(1);
    // The last page ends on the last line, so 100 lines with 30 visible give a maximum of 70; the
    // value is clamped to int, the scroll bar's type.
    vertical->setRange(0, int(std::clamp<qint64>(document_.lineCount() - page, 0, std::numeric_limits<int>::max())));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setPageStep(viewport()->width());
    horizontal->setRange(0, horizontalMaximum());
}

void PreviewBox::ensureCaretVisible()
{
    const qint64 line = document_.lineOf(caret_);
    QScrollBar* vertical = verticalScrollBar();
    // Scrolls as little as it takes: a line above the view becomes the top line, and one below it
    // becomes the bottom line.
    if (line < vertical->value())
        vertical->setValue(int(line));
    else if (line >= vertical->value() + visibleLines())
        vertical->setValue(int(line - visibleLines() + 1));

    const int x = int(std::ceil(caretX()));  // also widens the range to the caret's line
    QScrollBar* horizontal = horizontalScrollBar();
    // The text width without the margins and the caret.
    const int width = viewport()->width() - 2 * margin - 1;
    // Horizontal jumps leave a quarter of the width as context; e.g. width 400, value 0 and x 500
    // give 500 - 400 + 100 = 200.
    if (x < horizontal->value())
        horizontal->setValue(std::max(0, x - width / 4));
    else if (x > horizontal->value() + width)
        horizontal->setValue(x - width + width / 4);
}

void PreviewBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Page steps and ranges depend on the viewport's size.
    updateScrollBars();
}

void PreviewBox::scrollContentsBy(int, int)
{
    // Repaints everything instead of shifting pixels, since painting reads the scroll values
    // itself.
    viewport()->update();
}

void PreviewBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int height = lineHeight();
    // Only the lines in the part to paint (the caret's alone while it blinks).
    const qint64 top = firstVisibleLine();
    // The rows the update rectangle touches; rect().bottom() is inclusive, hence the + 1 for an
    // exclusive end, never past the last line.
    const qint64 first = top + std::max(0, event->rect().top()) / height;
    const qint64 last = std::min(document_.lineCount(), top + event->rect().bottom() / height + 1);
    // The selection's bounds in order, whichever end the caret is at; from == to means there is no
    // selection.
    const qint64 from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
    const qint64 caretLine = document_.lineOf(caret_);
    const qreal left = margin - horizontalScrollBar()->value();

    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    for (qint64 line = first; line < last; ++line) {
        const Line laid = layLine(line);
        const QPointF at(left, qreal((line - top) * height));
        QList<QTextLayout::FormatRange> ranges;
        const qint64 end = document_.lineEnd(line);
        // True when the selection touches this line; its bounds are clipped to the line's bytes
        // before being turned into positions.
        if (from < to && from <= end && to >= laid.start) {
            const int start = laid.positionOf(std::max(from, laid.start));
            ranges.append({start, laid.positionOf(std::min(to, end)) - start, selected});
            // A selected line break shows as a selected space after the text.
            if (to > end && line + 1 < document_.lineCount()) {
                // Starts right after the advance of the line's last character.
                const qreal x = at.x() + laid.text().naturalTextWidth();
                painter.fillRect(QRectF(x, at.y(), fontMetrics().horizontalAdvance(QLatin1Char(' ')), height),
                                 palette().brush(QPalette::Highlight));
            }
        }
        laid.layout->draw(&painter, at, ranges);
        if (line == caretLine && caretShown_ && hasFocus())
            laid.layout->drawCursor(&painter, at, laid.positionOf(caret_), 1);
    }
}
