/*
 * Turns values the driver delivered as native C types into the text it would have written: signed
 * 64-bit integers in decimal, dates as year-month-day, and timestamps with a time and a chosen
 * count of fractional digits. The digit helpers write into the caller's buffer and return the
 * position after their last character, while formatNative and formatZeroDate return the length
 * written.
 */
#include "db/native_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace {
// Only the last two decimal digits are written: 7 gives "07" and 123 gives "23".
char* twoDigits(char* o, unsigned value)
{
    *o++ = char('0' + value / 10 % 10);
    *o++ = char('0' + value % 10);
    return o;
}

char* fourDigits(char* o, unsigned value)
{
    o = twoDigits(o, value / 100);
    return twoDigits(o, value % 100);
}

char* date(char* o, const SQL_DATE_STRUCT& d)
{
    o = fourDigits(o, unsigned(d.year));
    *o++ = '-';
    o = twoDigits(o, d.month);
    *o++ = '-';
    return twoDigits(o, d.day);
}

int timestamp(const SQL_TIMESTAMP_STRUCT& t, int decimals, char* out)
{
    char* o = date(out, {t.year, t.month, t.day});
    *o++ = ' ';
    o = twoDigits(o, t.hour);
    *o++ = ':';
    o = twoDigits(o, t.minute);
    *o++ = ':';
    o = twoDigits(o, t.second);
    if (decimals > 0) {
        *o++ = '.';
        // The fraction is in nanoseconds; the column shows its first digits.
        SQLUINTEGER fraction = t.fraction;
        char nine[9];
        // Fills all nine nanosecond digits from the right, zero-padded, so 5000000 becomes
        // 005000000, and with 3 decimals the text ends ".005".
        for (int i = 8; i >= 0; --i, fraction /= 10)
            nine[i] = char('0' + fraction % 10);
        std::memcpy(o, nine, size_t(decimals));
        o += decimals;
    }
    return int(o - out);
}
}

SQLSMALLINT nativeTarget(NativeKind kind)
{
    switch (kind) {
    case NativeKind::signedInteger: return SQL_C_SBIGINT;
    case NativeKind::date: return SQL_C_TYPE_DATE;
    case NativeKind::timestamp: return SQL_C_TYPE_TIMESTAMP;
    case NativeKind::none: break;
    }
    return SQL_C_CHAR;
}

SQLLEN nativeBytes(NativeKind kind)
{
    switch (kind) {
    case NativeKind::date: return sizeof(SQL_DATE_STRUCT);
    case NativeKind::timestamp: return sizeof(SQL_TIMESTAMP_STRUCT);
    // Eight bytes, the size of the SQL_C_SBIGINT value a signed integer is read as.
    default: return 8;
    }
}

int formatNative(NativeKind kind, const void* value, int decimals, char* out)
{
    switch (kind) {
    case NativeKind::signedInteger: {
        std::int64_t v;
        std::memcpy(&v, value, sizeof v);
        return int(std::to_chars(out, out + nativeTextBytes, v).ptr - out);
    }
    case NativeKind::date: {
        SQL_DATE_STRUCT d;
        std::memcpy(&d, value, sizeof d);
        return int(date(out, d) - out);
    }
    case NativeKind::timestamp: {
        SQL_TIMESTAMP_STRUCT t;
        std::memcpy(&t, value, sizeof t);
        return timestamp(t, decimals, out);
    }
    case NativeKind::none: break;
    }
    return 0;
}

int formatZeroDate(NativeKind kind, int decimals, char* out)
{
    if (kind == NativeKind::date)
        return int(date(out, SQL_DATE_STRUCT{}) - out);
    // Every field is zero, so a timestamp with 2 decimals reads "0000-00-00 00:00:00.00".
    const SQL_TIMESTAMP_STRUCT zero{};
    return timestamp(zero, decimals, out);
}
