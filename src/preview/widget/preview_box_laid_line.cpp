/*
 * Answers questions about one shown line (the x of an offset, the offset at an x, and how it is
 * drawn) by finding the run with binary searches over starts_ and x_. Runs are laid out on first
 * use through LineLayouts::layChunk. At most eight are kept, and the least lately used is dropped
 * first, so a reference from chunk() can go stale after later calls. laid_ and kept_ are mutable
 * so that const queries can lay runs out.
 */
#include "preview/widget/preview_box_layouts.h"

#include <QPainter>

#include <algorithm>

namespace {
// Runs kept laid out per line: more than a view shows of a long line.
constexpr size_t keptChunks = 8;
}

size_t LaidLine::chunkIndexOf(qint64 offset) const
{
    // The search leaves out the line's end, so the end itself falls in the last run. With starts
    // {100, 4196, 8292, 12000}, offset 4196 gives run 1 and offset 12000 gives run 2.
    const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, offset);
    return after == starts_.begin() ? 0 : size_t(after - starts_.begin()) - 1;
}

const LaidChunk& LaidLine::chunk(size_t index) const
{
    if (laid_[index]) {
        // The latest used goes last, so the one dropped is the least lately used.
        kept_.erase(std::find(kept_.begin(), kept_.end(), index));
        kept_.push_back(index);
        return *laid_[index];
    }
    // A new run pushes out the front of kept_ once eight runs are laid out.
    if (kept_.size() >= keptChunks) {
        laid_[kept_.front()].reset();
        kept_.erase(kept_.begin());
    }
    laid_[index] = layouts_->layChunk(starts_[index], starts_[index + 1], font_);
    kept_.push_back(index);
    return *laid_[index];
}

const LaidChunk& LaidLine::chunkAt(qint64 offset) const
{
    return chunk(chunkIndexOf(offset));
}

qint64 LaidLine::charactersLaidOut() const
{
    qint64 count = 0;
    // Counts the UTF-16 units of the kept runs, not bytes.
    for (size_t index : kept_)
        count += laid_[index]->layout->text().size();
    return count;
}

qreal LaidLine::xOf(qint64 offset) const
{
    const size_t index = chunkIndexOf(offset);
    const LaidChunk& run = chunk(index);
    return x_[index] + run.text().cursorToX(run.positionOf(offset));
}

qint64 LaidLine::offsetAt(qreal x) const
{
    // An x left of the line gives run 0, and one past its width gives the last run.
    const auto after = std::upper_bound(x_.begin(), x_.end() - 1, x);
    const size_t index = after == x_.begin() ? 0 : size_t(after - x_.begin()) - 1;
    const LaidChunk& run = chunk(index);
    return run.offsetOf(run.text().xToCursor(x - x_[index]));
}

void LaidLine::draw(QPainter* painter, QPointF origin, qreal left, qreal right, qint64 from, qint64 to,
                    const QTextCharFormat& selected, qint64 caret) const
{
    for (size_t index = 0; index < chunkCount(); ++index) {
        if (x_[index + 1] < left || x_[index] > right)
            continue;
        const LaidChunk& run = chunk(index);
        const QPointF at(origin.x() + x_[index], origin.y());
        const qint64 runEnd = starts_[index + 1];
        QList<QTextLayout::FormatRange> ranges;
        // The selection is cut to the run's bytes; an empty selection draws nothing.
        if (from < to && from <= runEnd && to >= run.start) {
            const int start = run.positionOf(std::max(from, run.start));
            ranges.append({start, run.positionOf(std::min(to, runEnd)) - start, selected});
        }
        run.layout->draw(painter, at, ranges);
        // The caret at a run's end is drawn by the next run, at the line's end by the last.
        if (caret >= run.start && (caret < runEnd || (caret == runEnd && index + 1 == chunkCount())))
            run.layout->drawCursor(painter, at, run.positionOf(caret), 1);
    }
}
