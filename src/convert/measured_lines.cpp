/*
 * Answers questions about a text's stored line measurements: whether they belong to a given buffer
 * and separator, what one line holds, and which line starts at a position.
 */
#include "convert/measured_lines.h"

#include <algorithm>

bool MeasuredLines::describe(const QByteArray& text, QByteArrayView separator) const
{
    // Compares the buffer's address and size, not its bytes.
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
    // A position that is no entry's end, or only the last entry's end, starts no measured line.
    if (before == lines.end() || before->next != position || before + 1 == lines.end())
        return -1;
    return before + 1 - lines.begin();
}
