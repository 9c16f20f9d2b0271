#include "convert/raw_field.h"

#include <algorithm>

using namespace DelimitedScan;

QByteArray RawField::value() const
{
    if (!quoted)
        return text.toByteArray();
    QByteArray result;
    result.reserve(text.size());
    forEachPiece([&](QByteArrayView piece) { result.append(piece); });
    return result;
}

void splitFields(QByteArrayView line, QByteArrayView separator, bool quotes, qsizetype limit,
                 std::vector<RawField>& into)
{
    qsizetype start = 0;
    for (qsizetype taken = 0; taken < limit; ++taken) {
        const bool quoted = quotes && start < line.size() && line[start] == quote;
        const qsizetype scanFrom =
            quoted ? std::min(findClosingQuote(line, start + 1) + 1, line.size()) : start;
        const qsizetype end = findSeparator(line, separator, scanFrom, line.size());
        into.push_back({line.sliced(start, end - start), quoted});
        if (end >= line.size())
            return;
        start = end + separator.size();
    }
}
