#include "db/connection_internal.h"

#include "db/table_text.h"

#include <algorithm>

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
    out.starts.clear();
    out.rows = 0;
    const char* base = slotBuffers.data() + size_t(slot) * slotBytes;
    // Written straight into the buffer: appending a byte at a time through
    // QByteArray took a quarter of this thread.
    std::vector<char>& text = out.text;
    size_t used = 0;
    for (SQLULEN r = 0; r < rows; ++r) {
        out.starts.push_back(qsizetype(used));
        size_t most = 0;
        for (const Column& c : columns) {
            const SQLLEN length = reinterpret_cast<const SQLLEN*>(base + c.lengthsAt)[r];
            if (length == SQL_NO_TOTAL || (c.native == NativeKind::none
                                           && length > c.elementBytes - slackBytes(c.target))) {
                // Longer than its buffer: this row and the rest go value by
                // value; the last start ends the rows prepared.
                return;
            }
            most += size_t(FieldBytesAtMost(std::max<SQLLEN>(length, 0))) + 1;
        }
        if (text.size() < used + most)
            text.resize(std::max(2 * text.size(), used + most));
        char* o = text.data() + used;
        for (const Column& c : columns) {
            const SQLLEN length = reinterpret_cast<const SQLLEN*>(base + c.lengthsAt)[r];
            if (length != SQL_NULL_DATA) {
                const char* value = c.native != NativeKind::none
                    ? base + c.textAt + r * SQLULEN(nativeTextBytes)
                    : base + c.valuesAt + r * SQLULEN(c.elementBytes);
                o = WriteField(o, QByteArrayView(value, length));
            }
            *o++ = ',';
        }
        used = size_t(o - text.data());
        ++out.rows;
    }
    out.starts.push_back(qsizetype(used));
}

QByteArrayView RecordSet::Cursor::preparedLine() const
{
    if (!bound || atEnd || reading < 0 || slotLines.empty())
        return {};
    const SlotLines& lines = slotLines[size_t(reading)];
    if (row >= lines.rows)
        return {};
    const qsizetype from = lines.starts[row];
    return QByteArrayView(lines.text.data() + from, lines.starts[row + 1] - from);
}
