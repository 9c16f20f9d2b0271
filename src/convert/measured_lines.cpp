#include "convert/measured_lines.h"

#include "convert/line_reader.h"

#include <algorithm>
#include <limits>

void MeasuredLines::begin(const QByteArray& text)
{
    data_ = std::make_shared<Data>();
    // The header must have come out as exactly one line.
    LineReader reader = LineReader::resumeAt(text, QByteArrayView(&separator, 1), true, 0);
    reader.next();
    stopped_ = reader.ended() || reader.position() != text.size();
    data_->start = text.size();
}

void MeasuredLines::add(const QByteArray& text, qint32 fields, const TextSize& values)
{
    constexpr qint64 most = std::numeric_limits<quint32>::max();
    if (values.bytes > most || values.lineFeeds > most || values.surplus > most)
        stopped_ = true;
    if (stopped_)
        return;
    data_->lines.push_back({text.size(), fields, quint32(values.bytes), quint32(values.lineFeeds),
                      quint32(values.surplus)});
}

void MeasuredLines::cut(const QByteArray& text)
{
    std::vector<Entry>& lines = data_->lines;
    while (!lines.empty() && lines.back().next > text.size()) {
        lines.pop_back();
        stopped_ = true;
    }
}

bool MeasuredLines::describe(const QByteArray& text, QByteArrayView separator) const
{
    return separator == QByteArrayView(&MeasuredLines::separator, 1) && !data_->lines.empty()
           && text.constData() == data_->text.constData() && text.size() == data_->text.size();
}

MeasuredLines::Line MeasuredLines::line(qint64 index) const
{
    const Entry& e = data_->lines[size_t(index)];
    return {e.next, e.fields, {e.bytes, e.lineFeeds, e.surplus}};
}

qint64 MeasuredLines::lineAt(qsizetype position) const
{
    const std::vector<Entry>& lines = data_->lines;
    if (lines.empty())
        return -1;
    if (position == data_->start)
        return 0;
    // Each line starts where the one before it ends.
    const auto before = std::lower_bound(lines.begin(), lines.end(), position,
                                         [](const Entry& e, qsizetype at) { return e.next < at; });
    if (before == lines.end() || before->next != position || before + 1 == lines.end())
        return -1;
    return before + 1 - lines.begin();
}
