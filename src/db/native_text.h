#pragma once

#include <sql.h>
#include <sqlext.h>

// Values read as native C types and written here as the driver writes
// them: its own conversion to text (sprintf) costs more than the rest of
// its work on a row.
enum class NativeKind : unsigned char {
    none,           // read as text
    signedInteger,  // TINYINT to BIGINT, signed
    date,           // DATE
    timestamp,      // DATETIME and TIMESTAMP, with their fractional digits
};

// Room for the longest text of any kind.
constexpr SQLLEN nativeTextBytes = 40;

SQLSMALLINT nativeTarget(NativeKind kind);
SQLLEN nativeBytes(NativeKind kind);

// Writes the text of the value at `value` to `out` (nativeTextBytes of
// room) and returns its length; `decimals` are a timestamp's fractional
// digits.
int formatNative(NativeKind kind, const void* value, int decimals, char* out);
// The text of a date or timestamp of all zeros, which the driver hands out
// as null.
int formatZeroDate(NativeKind kind, int decimals, char* out);
