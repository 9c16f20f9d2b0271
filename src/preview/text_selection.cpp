#include "preview/text_selection.h"

#include "preview/preview_document.h"

#include <cstdlib>

namespace {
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
    if (start == end)
        end = document_.nextPosition(start);
    moveTo(start, false);
    moveTo(end, true);
}

qint64 TextSelection::wordStart(qint64 offset) const
{
    const qint64 lineStart = document_.lineStart(document_.lineOf(offset));
    while (offset > lineStart && isWordByte(document_.at(offset - 1)))
        --offset;
    return offset;
}

qint64 TextSelection::wordEnd(qint64 offset) const
{
    const qint64 lineEnd = document_.lineEnd(document_.lineOf(offset));
    while (offset < lineEnd && isWordByte(document_.at(offset)))
        ++offset;
    return offset;
}

qint64 TextSelection::previousWord() const
{
    qint64 at = caret_;
    while (at > 0 && !isWordByte(document_.at(at - 1)))
        at = document_.previousPosition(at);
    return wordStart(at);
}

qint64 TextSelection::nextWord() const
{
    qint64 at = wordEnd(caret_);
    while (at < document_.size() && !isWordByte(document_.at(at)))
        at = document_.nextPosition(at);
    return at;
}
