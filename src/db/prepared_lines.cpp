#include "db/connection_internal.h"

#include "db/table_text.h"

#include <algorithm>

// The rows of a block in table-text form, written by the reader while the
// fetching thread fetches the next block, so that the table page appends a
// whole row at once instead of each value.

bool RecordSet::Cursor::linesPossible() const
{
    // Wide text and raw bytes need the window thread's own conversions.
    return std::all_of(columns.begin(), columns.end(), [](const Column& c) {
        return c.native != NativeKind::none || (c.target == SQL_C_CHAR && !c.bit);
    });
}

namespace {
constexpr SQLULEN prefetchRows = 4;
}

bool RecordSet::Cursor::boundValue(int slot, const Column& c, SQLULEN r, QByteArrayView& value) const
{
    const char* base = slotBuffers.data() + size_t(slot) * slotBytes;
    const SQLLEN length = reinterpret_cast<const SQLLEN*>(base + c.lengthsAt)[r];
    if (length == SQL_NULL_DATA) {
        value = {};
        return true;
    }
    if (c.native != NativeKind::none) {
        value = QByteArrayView(base + c.textAt + r * SQLULEN(nativeTextBytes), length);
        return true;
    }
    if (length != SQL_NO_TOTAL && length <= c.elementBytes - slackBytes(c.target)) [[likely]] {
        value = QByteArrayView(base + c.valuesAt + r * SQLULEN(c.elementBytes), length);
        return true;
    }
    return false;  // longer than its buffer
}

void RecordSet::Cursor::prepareLines(int slot, SQLULEN rows)
{
    SlotLines& out = slotLines[size_t(slot)];
    out.starts.clear();
    out.values.clear();
    out.rows = 0;
    rowValues.resize(columns.size());
    // Written straight into the buffer: appending a byte at a time through
    // QByteArray took a quarter of this work.
    std::vector<char>& text = out.text;
    size_t used = 0;
    const char* base = slotBuffers.data() + size_t(slot) * slotBytes;
    for (SQLULEN r = 0; r < rows; ++r) {
        // The driver wrote the block on the other core: its values are asked
        // for a few rows ahead, so that they arrive while this row is written.
        if (r + prefetchRows < rows) {
            for (const Column& c : columns) {
                if (c.native == NativeKind::none)
                    __builtin_prefetch(base + c.valuesAt + (r + prefetchRows) * SQLULEN(c.elementBytes));
            }
        }
        out.starts.push_back(qsizetype(used));
        size_t most = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            // A value longer than its buffer: this row and the rest go value
            // by value; the last start ends the rows prepared.
            if (!boundValue(slot, columns[i], r, rowValues[i]))
                return;
            most += size_t(FieldBytesAtMost(rowValues[i].size())) + 1;
        }
        if (text.size() < used + most)
            text.resize(std::max(2 * text.size(), used + most));
        // Measured here, where a core waits for the next block anyway, so
        // that the conversion need not read the line again.
        TextSize measured;
        used = size_t(WritePreparedLine(text.data() + used, rowValues, measured) - text.data());
        out.values.push_back(measured);
        ++out.rows;
    }
    out.starts.push_back(qsizetype(used));
}

QByteArrayView RecordSet::Cursor::preparedLine(TextSize* values) const
{
    if (!bound || atEnd || reading < 0 || slotLines.empty())
        return {};
    const SlotLines& lines = slotLines[size_t(reading)];
    if (row >= lines.rows)
        return {};
    const qsizetype from = lines.starts[row];
    if (values)
        *values = lines.values[row];
    return QByteArrayView(lines.text.data() + from, lines.starts[row + 1] - from);
}
