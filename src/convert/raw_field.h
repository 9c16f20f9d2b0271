#pragma once

#include "convert/delimited_scan.h"

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// One field of a line as it stands in the text. A quoted field keeps its
// quotes here; its value is read through forEachPiece.
struct RawField {
    QByteArrayView text;  // UTF-8
    bool quoted = false;
    // Where the text it lies in ends, when reading on past it is allowed
    // (escaping looks at sixteen bytes at a time); null: at its own end.
    const char* readableEnd = nullptr;

    // Calls `piece` with the parts of the value in order: for a quoted field
    // the text between the quotes with each doubled quote read as one, then
    // whatever follows the closing quote, taken literally.
    template <class Piece>
    void forEachPiece(Piece&& piece) const
    {
        if (!quoted) {
            piece(text);
            return;
        }
        using DelimitedScan::quote;
        qsizetype from = 1;
        for (;;) {
            const qsizetype q = DelimitedScan::findChar(text, quote, from);
            if (q >= text.size()) {  // never closed: the value runs to the end
                piece(text.sliced(from));
                return;
            }
            if (q + 1 < text.size() && text[q + 1] == quote) {
                piece(text.sliced(from, q + 1 - from));  // up to the first of the pair
                from = q + 2;
                continue;
            }
            piece(text.sliced(from, q - from));
            piece(text.sliced(q + 1));
            return;
        }
    }

    QByteArray value() const;
};

// Splits one line into its fields, appending at most `limit` of them.
// `quotes` false reads every field literally (the text holds no quote).
void splitFields(QByteArrayView line, QByteArrayView separator, bool quotes, qsizetype limit,
                 std::vector<RawField>& into);

// Whether splitLine reads lines at this separator: one byte, neither quote nor line break.
bool splitsLines(QByteArrayView separator);
// Splits the line that starts at `from` in `text` as splitFields does, and
// returns where it ends: at the first CR LF outside a quoted field, or at
// `end`. Separators, quotes and CRs are found in one pass, 64 bytes at a
// time. The fields may be read on up to the end of `text`.
qsizetype splitLine(QByteArrayView text, qsizetype from, qsizetype end, char separator, bool quotes,
                    qsizetype limit, std::vector<RawField>& into);
