/*
 * Records where each data line the reading appends ends and how its escaped values measure.
 * begin() resets everything and checks the header; add() appends an entry only until measuring
 * stops, and only begin() undoes a stop; cut() drops entries past a shortened text; finish() hands
 * the entries and the text to a shared, unchanging MeasuredLines.
 */
#include "convert/measured_lines_builder.h"

#include "convert/line_reader.h"

#include <limits>
#include <utility>

void MeasuredLinesBuilder::begin(const QByteArray& text)
{
    data_ = {};
    // The header must have come out as exactly one line.
    const char separator = MeasuredLines::separator;
    LineReader reader = LineReader::resumeAt(text, QByteArrayView(&separator, 1), true, 0);
    reader.next();
    stopped_ = reader.ended() || reader.position() != text.size();
    data_.start = text.size();
}

void MeasuredLinesBuilder::add(const QByteArray& text, qint32 fields, const TextSize& values)
{
    constexpr qint64 most = std::numeric_limits<quint32>::max();
    // Entries hold 32-bit sizes, so a line that needs more stops measuring rather than be
    // narrowed.
    if (values.bytes > most || values.lineFeeds > most || values.surplus > most)
        stopped_ = true;
    if (stopped_)
        return;
    data_.lines.push_back({text.size(), fields, quint32(values.bytes), quint32(values.lineFeeds),
                           quint32(values.surplus)});
}

void MeasuredLinesBuilder::cut(const QByteArray& text)
{
    // Only trailing entries can reach past the new end, since entries are added in text order.
    while (!data_.lines.empty() && data_.lines.back().next > text.size()) {
        data_.lines.pop_back();
        stopped_ = true;
    }
}

MeasuredLines MeasuredLinesBuilder::finish(const QByteArray& text)
{
    data_.text = text;
    return MeasuredLines(std::make_shared<const MeasuredLines::Data>(std::move(data_)));
}
