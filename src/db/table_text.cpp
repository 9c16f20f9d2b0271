#include "db/table_text.h"

#include <algorithm>

QString SelectStatement(const QString& table)
{
    QString quoted = table;
    quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QStringLiteral("SELECT * FROM `") + quoted + QStringLiteral("`;");
}

namespace {
bool needsQuotes(QByteArrayView field)
{
    for (char c : field) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

// Room for `more` bytes, and for the separator or line break that follows.
// The text grows by doubling through reserve(), which lets the allocator
// move a large text by remapping its pages; growing through append() copies
// the whole text every time, and a copy of a few hundred megabytes stalls
// the window.
void makeRoom(QByteArray& text, qsizetype more)
{
    more += 2;
    if (text.capacity() - text.size() < more)
        text.reserve(std::max(2 * text.capacity(), text.size() + more));
}
}

void AppendField(QByteArray& text, QByteArrayView field)
{
    if (!needsQuotes(field)) {
        makeRoom(text, field.size());
        text.append(field);
        return;
    }
    makeRoom(text, 2 * field.size() + 2);
    text.append('"');
    for (char c : field) {
        if (c == '"')
            text.append('"');
        text.append(c);
    }
    text.append('"');
}
