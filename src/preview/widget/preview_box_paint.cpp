// Where the text is on screen, and how it is painted.
#include "preview/widget/preview_box.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int margin = 3;  // pixels left of the text
}

int PreviewBox::lineHeight() const
{
    // At least one pixel, so the divisions by the line height in offsetAt, visibleLines and
    // paintEvent never divide by zero.
    return std::max(1, fontMetrics().lineSpacing());
}

int PreviewBox::visibleLines() const
{
    // At least one line, even in a view shorter than a line, so the page step and the layout
    // cache's capacity stay positive.
    return std::max(1, viewport()->height() / lineHeight());
}

qint64 PreviewBox::firstVisibleLine() const
{
    // The vertical scroll bar counts lines, not pixels: its value is the number of the top line
    // shown.
    return verticalScrollBar()->value();
}

const LaidLine& PreviewBox::layLine(qint64 line) const
{
    // Every line laid out reports its width, so the horizontal range grows to the widest line
    // drawn so far.
    const LaidLine& laid = layouts_.line(line, font());
    noteWidth(laid.width());
    return laid;
}

qint64 PreviewBox::offsetAt(QPoint point) const
{
    const qint64 row = point.y() < 0 ? -1 : point.y() / lineHeight();
    const qint64 line = std::clamp<qint64>(firstVisibleLine() + row, 0, document_.lineCount() - 1);
    // The view's x is turned into the line's own x by taking off the margin and adding the
    // horizontal scroll.
    return offsetInLine(line, point.x() - margin + horizontalScrollBar()->value());
}

qint64 PreviewBox::offsetInLine(qint64 line, qreal x) const
{
    return document_.validPosition(layLine(line).offsetAt(x));
}

qreal PreviewBox::caretX() const
{
    const qint64 caret = selection_.caret();
    return layLine(document_.lineOf(caret)).xOf(caret);
}

QRect PreviewBox::caretRect() const
{
    const qint64 row = document_.lineOf(selection_.caret()) - firstVisibleLine();
    const int x = margin + int(std::floor(caretX())) - horizontalScrollBar()->value();
    // The rectangle is three pixels wide around the caret's x (x = 50 covers 49 to 51), which is
    // the area the blink repaints.
    return QRect(x - 1, int(row * lineHeight()), 3, lineHeight());
}

void PreviewBox::noteWidth(qreal width) const
{
    // Only a wider line changes the range; narrower lines return here at once.
    if (width <= widest_)
        return;
    widest_ = width;
    horizontalScrollBar()->setMaximum(horizontalMaximum());
}

int PreviewBox::horizontalMaximum() const
{
    // E.g. widest 500.2, margin 3, viewport 400: 501 + 6 + 1 - 400 = 108. A line that fits gives
    // 0.
    return std::max(0, int(std::ceil(widest_)) + 2 * margin + 1 - viewport()->width());
}

void PreviewBox::updateScrollBars()
{
    const int page = visibleLines();
    // The layout cache is sized to two pages plus two lines.
    layouts_.setCapacity(size_t(2 * page + 2));
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(page);
    vertical->setSingleStep(1);
    // The last value still fills a page at the bottom: 100 lines with a 30-line page give 0 to 70.
    // The result is clamped to int for very long documents.
    vertical->setRange(0, int(std::clamp<qint64>(document_.lineCount() - page, 0, std::numeric_limits<int>::max())));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setPageStep(viewport()->width());
    horizontal->setRange(0, horizontalMaximum());
}

void PreviewBox::ensureCaretVisible()
{
    const qint64 line = document_.lineOf(selection_.caret());
    QScrollBar* vertical = verticalScrollBar();
    // The view scrolls just enough: a caret above the view goes to the top row, one below it to
    // the bottom row.
    if (line < vertical->value())
        vertical->setValue(int(line));
    else if (line >= vertical->value() + visibleLines())
        vertical->setValue(int(line - visibleLines() + 1));

    const int x = int(std::ceil(caretX()));  // also widens the range to the caret's line
    QScrollBar* horizontal = horizontalScrollBar();
    // When the caret leaves the text width, the view jumps so that the caret sits a quarter of the
    // width inside it. E.g. width 400, value 400 and x = 900 give value 600.
    const int width = viewport()->width() - 2 * margin - 1;
    if (x < horizontal->value())
        horizontal->setValue(std::max(0, x - width / 4));
    else if (x > horizontal->value() + width)
        horizontal->setValue(x - width + width / 4);
}

void PreviewBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Laid-out lines are dropped, and updateScrollBars then sizes the cache to the new page.
    layouts_.clear();
    updateScrollBars();
    placeFindBar();
}

void PreviewBox::changeEvent(QEvent* event)
{
    // Laid-out lines are in the old font, and the view holds another number of them.
    if (event->type() == QEvent::FontChange) {
        layouts_.clear();
        updateScrollBars();
    } else if (event->type() == QEvent::PaletteChange && xmlColoured_) {
        // A palette change recolours the XML only while colouring is on.
        layouts_.setColours(XmlColours::from(palette()));
    }
    QAbstractScrollArea::changeEvent(event);
}

void PreviewBox::scrollContentsBy(int, int)
{
    // Scrolling repaints the whole viewport instead of moving pixels; paintEvent reads the scroll
    // values itself.
    viewport()->update();
}

void PreviewBox::setXmlColoured(bool on)
{
    xmlColoured_ = on;
    layouts_.setColours(on ? std::optional(XmlColours::from(palette())) : std::nullopt);
    viewport()->update();
}

void PreviewBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int height = lineHeight();
    // Only the lines in the part to paint (the caret's alone while it blinks).
    const qint64 top = firstVisibleLine();
    const qint64 first = top + std::max(0, event->rect().top()) / height;
    const qint64 last = std::min(document_.lineCount(), top + event->rect().bottom() / height + 1);
    const qint64 from = selection_.start(), to = selection_.end();
    // -1 means no caret is drawn: the caret is hidden in the blink's off phase or without focus.
    const qint64 caret = caretShown_ && hasFocus() ? selection_.caret() : -1;
    const qreal left = margin - horizontalScrollBar()->value();
    // Of a long line only the part in view is laid out and drawn.
    const qreal shownFrom = event->rect().left() - left, shownTo = event->rect().right() + 1 - left;

    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    for (qint64 line = first; line < last; ++line) {
        const LaidLine& laid = layLine(line);
        const QPointF at(left, qreal((line - top) * height));
        // A selected line break shows as a selected space after the text.
        if (from < to && from <= laid.end() && to > laid.end() && line + 1 < document_.lineCount()) {
            const qreal x = at.x() + laid.width();
            painter.fillRect(QRectF(x, at.y(), fontMetrics().horizontalAdvance(QLatin1Char(' ')), height),
                             palette().brush(QPalette::Highlight));
        }
        laid.draw(&painter, at, shownFrom, shownTo, from, to, selected, caret);
    }
    drawPreedit(painter);
}
