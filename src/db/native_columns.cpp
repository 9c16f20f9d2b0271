#include "db/connection_internal.h"

// Only types whose text the result's metadata fixes completely are read
// natively. The driver shows neither a column's display width nor its
// decimals: INT UNSIGNED looks like INT(5) ZEROFILL ("00042"), DOUBLE like
// DOUBLE(10,2) or ROUND(x, 2) ("1.50"), FLOAT like FLOAT(12,3), YEAR like
// YEAR(2) ("05"); those stay with the driver's text. ZEROFILL makes a
// column unsigned, so a signed integer is always written plainly.
void RecordSet::Cursor::chooseNative(Column& c, SQLUSMALLINT n, SQLSMALLINT type, SQLSMALLINT digits,
                                     SQLSMALLINT nullable)
{
    switch (type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: {
        SQLLEN isUnsigned = SQL_TRUE;
        check(SQLColAttributeW(stmt.get(), n, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned), stmt);
        if (isUnsigned == SQL_FALSE)
            c.native = NativeKind::signedInteger;
        break;
    }
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
        // The driver hands a date of all zeros out as null: only a column
        // that holds no nulls tells the two apart.
        if (nullable != SQL_NO_NULLS || digits < 0 || digits > 6)
            return;
        c.native = type == SQL_TYPE_DATE ? NativeKind::date : NativeKind::timestamp;
        c.decimals = digits;
        c.notNull = true;
        break;
    default: return;
    }
}

// By the reader, as a block arrives: the text of every native value in it,
// written beside it; the length indicators then count its bytes.
void RecordSet::Cursor::writeNativeText(int slot, SQLULEN rows)
{
    char* base = slotBuffers.data() + size_t(slot) * slotBytes;
    for (const Column& c : columns) {
        if (c.native == NativeKind::none)
            continue;
        auto* lengths = reinterpret_cast<SQLLEN*>(base + c.lengthsAt);
        const char* values = base + c.valuesAt;
        char* text = base + c.textAt;
        const SQLLEN size = nativeBytes(c.native);
        for (SQLULEN r = 0; r < rows; ++r, values += size, text += nativeTextBytes) {
            if (lengths[r] != SQL_NULL_DATA)
                lengths[r] = formatNative(c.native, values, c.decimals, text);
            else if (c.notNull)
                lengths[r] = formatZeroDate(c.native, c.decimals, text);
        }
    }
}
