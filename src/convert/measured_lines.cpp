#include "convert/measured_lines.h"

#include "convert/line_reader.h"

#include <limits>

void MeasuredLines::begin(const QByteArray& text)
{
    lines_.clear();
    text_.clear();
    // The header must have come out as exactly one line.
    LineReader reader = LineReader::resumeAt(text, QByteArrayView(&separator, 1), true, 0);
    reader.next();
    stopped_ = reader.ended() || reader.position() != text.size();
    start_ = text.size();
}

void MeasuredLines::add(const QByteArray& text, qint32 fields, const TextSize& values)
{
    constexpr qint64 most = std::numeric_limits<quint32>::max();
    if (values.bytes > most || values.lineFeeds > most || values.surplus > most)
        stopped_ = true;
    if (stopped_)
        return;
    lines_.push_back({text.size(), fields, quint32(values.bytes), quint32(values.lineFeeds),
                      quint32(values.surplus)});
}

void MeasuredLines::cut(const QByteArray& text)
{
    while (!lines_.empty() && lines_.back().next > text.size()) {
        lines_.pop_back();
        stopped_ = true;
    }
}

bool MeasuredLines::describe(const QByteArray& text, QByteArrayView separator) const
{
    return separator == QByteArrayView(&MeasuredLines::separator, 1) && !lines_.empty()
           && text.constData() == text_.constData() && text.size() == text_.size();
}

MeasuredLines::Line MeasuredLines::line(qint64 index) const
{
    const Entry& e = lines_[size_t(index)];
    return {e.next, e.fields, {e.bytes, e.lineFeeds, e.surplus}};
}
