#include "db/connection_internal.h"

#include "db/table_text.h"

// The rows of a block in table-text form, written by the fetching thread so
// that the table page appends a whole row at once instead of each value.

bool RecordSet::Cursor::linesPossible() const
{
    // Wide text and raw bytes need the window thread's own conversions.
    return std::all_of(columns.begin(), columns.end(), [](const Column& c) {
        return c.native != NativeKind::none || (c.target == SQL_C_CHAR && !c.bit);
    });
}

void RecordSet::Cursor::prepareLines(int slot, SQLULEN rows)
{
    SlotLines& out = slotLines[size_t(slot)];
    out.text.resize(0);  // keeps its room for the next block
    out.starts.clear();
    out.rows = 0;
    const char* base = slotBuffers.data() + size_t(slot) * slotBytes;
    for (SQLULEN r = 0; r < rows; ++r) {
        out.starts.push_back(out.text.size());
        for (const Column& c : columns) {
            const SQLLEN length = reinterpret_cast<const SQLLEN*>(base + c.lengthsAt)[r];
            if (length == SQL_NULL_DATA) {
                out.text.append(',');
                continue;
            }
            const char* value = nullptr;
            if (c.native != NativeKind::none) {
                value = base + c.textAt + r * SQLULEN(nativeTextBytes);
            } else if (length == SQL_NO_TOTAL || length > c.elementBytes - slackBytes(c.target)) {
                // Longer than its buffer: this row and the rest go value by value.
                out.text.resize(out.starts.back());
                out.starts.pop_back();
                return;
            } else {
                value = base + c.valuesAt + r * SQLULEN(c.elementBytes);
            }
            AppendField(out.text, QByteArrayView(value, length));
            out.text.append(',');
        }
        ++out.rows;
    }
    out.starts.push_back(out.text.size());
}

QByteArrayView RecordSet::Cursor::preparedLine() const
{
    if (!bound || atEnd || reading < 0 || slotLines.empty())
        return {};
    const SlotLines& lines = slotLines[size_t(reading)];
    if (row >= lines.rows)
        return {};
    const qsizetype from = lines.starts[row];
    return QByteArrayView(lines.text.constData() + from, lines.starts[row + 1] - from);
}
