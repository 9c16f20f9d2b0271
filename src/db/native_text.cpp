#include "db/native_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace {
// Lays out significant digits the way the server does: `digits` (no
// leading or trailing zeros) times ten to the power `point` minus their
// count. Plain notation while the point stays within 15 digits on the left
// and 14 zeros on the right, unless the digits reach past the point;
// otherwise "1.5e-20", "1e16" (no "+", no padded exponent).
int layOut(bool negative, const char* digits, int count, int point, char* out)
{
    char* o = out;
    if (negative)
        *o++ = '-';
    const bool plain = point >= -14 && (point <= 15 || count > point);
    if (!plain) {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, size_t(count - 1));
            o += count - 1;
        }
        *o++ = 'e';
        o = std::to_chars(o, o + 8, point - 1).ptr;
    } else if (point <= 0) {
        *o++ = '0';
        *o++ = '.';
        std::memset(o, '0', size_t(-point));
        o += -point;
        std::memcpy(o, digits, size_t(count));
        o += count;
    } else if (point < count) {
        std::memcpy(o, digits, size_t(point));
        o += point;
        *o++ = '.';
        std::memcpy(o, digits + point, size_t(count - point));
        o += count - point;
    } else {
        std::memcpy(o, digits, size_t(count));
        o += count;
        std::memset(o, '0', size_t(point - count));
        o += point - count;
    }
    return int(o - out);
}

// Reshapes to_chars' scientific form ("-d.ddde+XX") through layOut.
int reshape(const char* begin, const char* end, char* out)
{
    const bool negative = *begin == '-';
    const char* p = begin + negative;
    const char* e = static_cast<const char*>(std::memchr(p, 'e', size_t(end - p)));
    char digits[24];
    int count = 0;
    for (const char* d = p; d < e; ++d) {
        if (*d != '.')
            digits[count++] = *d;
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;
    int exponent = 0;
    const char* x = e + 1 + (e[1] == '+');
    std::from_chars(x, end, exponent);
    if (count == 1 && digits[0] == '0') {
        char* o = out;
        if (negative)
            *o++ = '-';
        *o++ = '0';
        return int(o - out);
    }
    return layOut(negative, digits, count, exponent + 1, out);
}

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
    case NativeKind::unsignedInteger: return SQL_C_UBIGINT;
    case NativeKind::signedInteger:
    case NativeKind::year: return SQL_C_SBIGINT;
    // The driver lays FLOAT out 8 bytes apart in a bound block: it comes as
    // a double, which holds it exactly.
    case NativeKind::real:
    case NativeKind::single: return SQL_C_DOUBLE;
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
    default: return 8;
    }
}

int formatDouble(double value, char* out)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
    return reshape(text, end, out);
}

int formatFloat(float value, char* out)
{
    // Six significant digits of the value, rounded as a double.
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, double(value), std::chars_format::scientific, 5).ptr;
    return reshape(text, end, out);
}

int formatNative(NativeKind kind, const void* value, int decimals, char* out)
{
    switch (kind) {
    case NativeKind::signedInteger: {
        std::int64_t v;
        std::memcpy(&v, value, sizeof v);
        return int(std::to_chars(out, out + nativeTextBytes, v).ptr - out);
    }
    case NativeKind::unsignedInteger: {
        std::uint64_t v;
        std::memcpy(&v, value, sizeof v);
        return int(std::to_chars(out, out + nativeTextBytes, v).ptr - out);
    }
    case NativeKind::year: {
        std::int64_t v;
        std::memcpy(&v, value, sizeof v);
        return int(fourDigits(out, unsigned(v)) - out);
    }
    case NativeKind::real: {
        double v;
        std::memcpy(&v, value, sizeof v);
        return formatDouble(v, out);
    }
    case NativeKind::single: {
        double v;
        std::memcpy(&v, value, sizeof v);
        return formatFloat(float(v), out);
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
    const SQL_TIMESTAMP_STRUCT zero{};
    return timestamp(zero, decimals, out);
}
