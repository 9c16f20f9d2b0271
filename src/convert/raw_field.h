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
    // The value as one text, joined into `scratch` when it has to be: a
    // character may run across a quote the reading drops.
    QByteArrayView valueIn(QByteArray& scratch) const
    {
        if (!quoted)
            return text;
        // Most often the value is all there is between the quotes.
        const QByteArrayView inside = text.sliced(1);
        const auto* q = static_cast<const char*>(std::memchr(inside.data(), DelimitedScan::quote, size_t(inside.size())));
        if (!inside.isEmpty() && q == inside.data() + inside.size() - 1)
            return inside.chopped(1);
        scratch.resize(0);
        forEachPiece([&](QByteArrayView piece) { scratch.append(piece); });
        return scratch;
    }
};

// Splits one line into its fields, appending at most `limit` of them.
// `quotes` false reads every field literally (the text holds no quote).
void splitFields(QByteArrayView line, QByteArrayView separator, bool quotes, qsizetype limit,
                 std::vector<RawField>& into);
