#pragma once

#include "base/text_size.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <vector>

// "SELECT * FROM `name`;" with every backquote of the name doubled, so that
// any listed table can be read and no name can change the statement.
QString SelectStatement(const QString& table);

// NullToText: the value, or the replacement when it is null.
inline QStringView NullToText(bool isNull, QStringView value, QStringView replacement)
{
    return isNull ? replacement : value;
}
inline QByteArrayView NullToText(bool isNull, QByteArrayView value, QByteArrayView replacement)
{
    return isNull ? replacement : value;
}

// Appends one name or value of a TableText line (UTF-8). A field holding
// ",", '"', CR or LF is written in double quotes with every '"' doubled, so
// that the conversion reads it back whole; any other field is written bare.
void AppendField(QByteArray& text, QByteArrayView field);
// The same into raw memory with room for FieldBytesAtMost(field.size())
// bytes; returns the end of what it wrote.
char* WriteField(char* out, QByteArrayView field);
constexpr qsizetype FieldBytesAtMost(qsizetype size)
{
    return 2 * size + 2;
}

// A row's line as the reading prepares it: each value written as
// AppendField writes it (a null as nothing) and followed by ",", into `out`
// with room for FieldBytesAtMost(size) + 1 bytes per value; returns the end
// of what it wrote, and adds what the values measure escaped to `measured`.
char* WritePreparedLine(char* out, const std::vector<QByteArrayView>& values, TextSize& measured);

// Appends bytes already in TableText form, such as a whole prepared row.
void AppendLine(QByteArray& text, QByteArrayView line);
