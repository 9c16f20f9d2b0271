/*
 * Puts a TextSelection and editing commands together over one PreviewDocument. Every move goes to
 * the selection and then calls endTyping(), so the next edit starts its own undo step. Edits go
 * through the document's replace() or paste(), and then collapse the selection after what was put
 * in. Pasting takes the snapshot of a CopiedText as it is, and converts any other clipboard text
 * with withCrLf().
 */
#include "preview/text_cursor.h"

#include "base/utf8.h"
#include "preview/copied_text.h"
#include "preview/preview_document.h"

#include <algorithm>
#include <cstdlib>

QByteArray TextCursor::withCrLf(QString text)
{
    // The order matters: turning CR LF into LF first keeps it from becoming two breaks, so
    // "a\r\nb\rc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return Utf8::fromUtf16(text);
}

void TextCursor::moveTo(qint64 offset, bool keepAnchor)
{
    selection_.moveTo(offset, keepAnchor);
    document_.endTyping();
}

void TextCursor::selectWordAt(qint64 offset)
{
    selection_.selectWordAt(offset);
    document_.endTyping();
}

void TextCursor::selectLineAt(qint64 offset)
{
    selection_.selectLineAt(offset);
    document_.endTyping();
}

void TextCursor::extendByUnits(qint64 from, qint64 to, qint64 offset, TextSelection::Unit unit)
{
    selection_.extendByUnits(from, to, offset, unit);
    document_.endTyping();
}

bool TextCursor::replace(qint64 offset, qint64 length, QByteArrayView utf8, EditKind kind)
{
    const bool changed = document_.replace(offset, length, utf8, kind);
    selection_.moveTo(offset + utf8.size(), false);
    return changed;
}

bool TextCursor::replaceSelection(QByteArrayView utf8, EditKind kind)
{
    return replace(selection_.start(), selection_.end() - selection_.start(), utf8, kind);
}

bool TextCursor::type(QByteArrayView utf8)
{
    return replaceSelection(utf8, EditKind::Typing);
}

bool TextCursor::eraseSelection()
{
    // An empty selection makes no edit at all.
    return !selection_.isEmpty() && replaceSelection({}, EditKind::Other);
}

bool TextCursor::eraseTo(qint64 other, EditKind kind)
{
    const qint64 caret = selection_.caret();
    // Erases between the caret and `other` in either direction: with caret 10 and other 7, it
    // removes 3 bytes at 7.
    return other != caret && replace(std::min(caret, other), std::abs(caret - other), {}, kind);
}

bool TextCursor::erase(bool backwards)
{
    if (!selection_.isEmpty())
        return eraseSelection();
    const qint64 caret = selection_.caret();
    return eraseTo(backwards ? document_.previousPosition(caret) : document_.nextPosition(caret), EditKind::Erasing);
}

bool TextCursor::eraseWord(bool backwards)
{
    if (!selection_.isEmpty())
        return eraseSelection();
    return eraseTo(backwards ? selection_.previousWord() : selection_.nextWord(), EditKind::Other);
}

TextSnapshot TextCursor::cut()
{
    TextSnapshot text = document_.snapshot(selection_.start(), selection_.end() - selection_.start());
    eraseSelection();
    return text;
}

bool TextCursor::paste(const QMimeData* data)
{
    return put(selection_.start(), selection_.end() - selection_.start(), data);
}

bool TextCursor::pasteAt(qint64 offset, const QMimeData* data)
{
    return put(document_.validPosition(offset), 0, data);
}

bool TextCursor::put(qint64 offset, qint64 length, const QMimeData* data)
{
    const auto* copied = qobject_cast<const CopiedText*>(data);
    const TextSnapshot text = copied ? copied->copied() : TextSnapshot();
    // Outside text, or a copy that would not go in as it stands, takes the round trip through
    // QString and CR LF breaks.
    if (!copied || !text.isAsPasted()) {
        const QString outside = data ? data->text() : QString();
        return !outside.isEmpty() && replace(offset, length, withCrLf(outside), EditKind::Other);
    }
    const bool changed = !text.isEmpty() && document_.paste(offset, length, text, EditKind::Other);
    // Unlike replace(), the caret stays where it was when nothing changed.
    if (changed)
        selection_.moveTo(offset + text.size(), false);
    return changed;
}

bool TextCursor::undoOrRedo(bool undo)
{
    // With nothing to undo or redo, the caret does not move.
    if (undo ? !document_.canUndo() : !document_.canRedo())
        return false;
    selection_.moveTo(undo ? document_.undo() : document_.redo(), false);
    return true;
}
