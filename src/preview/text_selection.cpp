/*
 * Moves a caret and an anchor over a PreviewDocument and finds the word and line boundaries they
 * move by. Every change of either goes through moveTo, which snaps the offset to a valid document
 * position. The selecting methods set the anchor with one call and then move only the caret with a
 * second. Word boundaries come from skipBack and skipForward, which read at most the caret's line,
 * one 4096-byte chunk at a time.
 */
#include "preview/text_selection.h"

#include "preview/preview_document.h"

namespace {
constexpr qint64 chunkSize = 4096;

// Each byte of 0x80 or above counts as a word byte, so every byte of a multi-byte UTF-8 character
// stays inside a word.
bool isWordByte(char byte)
{
    const auto c = uchar(byte);
    return c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')
        || (c >= 'A' && c <= 'Z');
}
}

QByteArray TextSelection::text() const
{
    return document_.mid(start(), end() - start());
}

void TextSelection::moveTo(qint64 offset, bool keepAnchor)
{
    caret_ = document_.validPosition(offset);
    if (!keepAnchor)
        anchor_ = caret_;
}

void TextSelection::selectWordAt(qint64 offset)
{
    const qint64 start = wordStart(offset);
    qint64 end = wordEnd(offset);
    // Off any word the two bounds meet, so the next position is taken and the single character
    // there is selected.
    if (start == end)
        end = document_.nextPosition(start);
    moveTo(start, false);
    moveTo(end, true);
}

void TextSelection::selectLineAt(qint64 offset)
{
    const qint64 line = document_.lineOf(offset);
    moveTo(document_.lineStart(line), false);
    moveTo(line + 1 < document_.lineCount() ? document_.lineStart(line + 1) : document_.size(), true);
}

void TextSelection::extendByUnits(qint64 from, qint64 to, qint64 offset, Unit unit)
{
    const qint64 line = document_.lineOf(offset);
    // A drag back before the unit it began on anchors at that unit's end `to` and puts the caret
    // at the start of the unit at `offset`; from=10, to=15, offset=3 gives anchor 15 and caret
    // wordStart(3).
    if (offset < from) {
        moveTo(to, false);
        moveTo(unit == Unit::Word ? wordStart(offset) : document_.lineStart(line), true);
        return;
    }
    const qint64 unitEnd = unit == Unit::Word                ? wordEnd(offset)
                           : line + 1 < document_.lineCount() ? document_.lineStart(line + 1)
                                                              : document_.size();
    moveTo(from, false);
    // The max keeps the starting unit whole when `offset` falls inside it.
    moveTo(std::max(to, unitEnd), true);
}

qint64 TextSelection::skipBack(qint64 offset, qint64 limit, bool words) const
{
    while (offset > limit) {
        const qint64 from = std::max(limit, offset - chunkSize);
        const QByteArray chunk = document_.mid(from, offset - from);
        // `offset` steps down with `i`, so a mismatch returns the position just after the byte
        // that differs.
        for (qsizetype i = chunk.size(); i > 0; --i, --offset) {
            if (isWordByte(chunk[i - 1]) != words)
                return offset;
        }
    }
    return offset;
}

qint64 TextSelection::skipForward(qint64 offset, qint64 limit, bool words) const
{
    while (offset < limit) {
        const QByteArray chunk = document_.mid(offset, std::min(chunkSize, limit - offset));
        for (char byte : chunk) {
            if (isWordByte(byte) != words)
                return offset;
            ++offset;
        }
    }
    return offset;
}

qint64 TextSelection::wordStart(qint64 offset) const
{
    return skipBack(offset, document_.lineStart(document_.lineOf(offset)), true);
}

qint64 TextSelection::wordEnd(qint64 offset) const
{
    return skipForward(offset, document_.lineEnd(document_.lineOf(offset)), true);
}

qint64 TextSelection::previousWord() const
{
    const qint64 lineStart = document_.lineStart(document_.lineOf(caret_));
    if (caret_ == lineStart)
        return document_.previousPosition(caret_);
    // First steps back over the non-word bytes before the caret, then to the start of the word
    // found there.
    return wordStart(skipBack(caret_, lineStart, false));
}

qint64 TextSelection::nextWord() const
{
    const qint64 lineEnd = document_.lineEnd(document_.lineOf(caret_));
    if (caret_ >= lineEnd)
        return document_.nextPosition(caret_);
    // Ends past the caret's word and any non-word bytes after it, but never beyond the line end.
    return skipForward(wordEnd(caret_), lineEnd, false);
}
