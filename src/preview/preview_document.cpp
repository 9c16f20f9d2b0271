/*
 * Holds the text as pieces of stored or generated blocks in blocks_, located by index_, with
 * history_ recording edits. Every change tells each watcher aboutToChange() with the range about
 * to go, makes the change, then tells changed() with the range now in its place. Appends clear the
 * history; replace() and paste() go through edit(), which records removed and inserted pieces, and
 * make() applies an Edit without recording it.
 */
#include "preview/preview_document.h"

#include "base/utf8.h"

#include <algorithm>
#include <cstring>

namespace {
bool isContinuation(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}
}

void PreviewDocument::watch(Watcher* watcher) const
{
    // A slot nulled by unwatch() is reused before the list grows.
    const auto gap = std::find(watchers_.begin(), watchers_.end(), nullptr);
    if (gap != watchers_.end())
        *gap = watcher;
    else
        watchers_.push_back(watcher);
}

void PreviewDocument::unwatch(Watcher* watcher) const
{
    std::replace(watchers_.begin(), watchers_.end(), watcher, static_cast<Watcher*>(nullptr));
}

// By index and never erasing: a watcher may stop (or another start) while told.
template <typename Tell>
void PreviewDocument::tell(Tell tell) const
{
    // The size is read each round, so a watcher added while telling is told too.
    for (size_t i = 0; i < watchers_.size(); ++i) {
        if (Watcher* watcher = watchers_[i])
            tell(*watcher);
    }
}

void PreviewDocument::clear()
{
    // The whole text goes and nothing takes its place.
    tell([&](Watcher& watcher) { watcher.aboutToChange(0, size()); });
    blocks_.clear();
    index_.clear();
    history_.clear();
    tell([](Watcher& watcher) { watcher.changed(0, 0); });
}

void PreviewDocument::append(QByteArrayView utf8)
{
    const qint64 end = size();
    tell([&](Watcher& watcher) { watcher.aboutToChange(end, 0); });
    // Appending drops the undo history.
    history_.clear();
    for (const Piece& piece : blocks_.store(utf8))
        index_.append(piece);
    tell([&](Watcher& watcher) { watcher.changed(end, utf8.size()); });
}

void PreviewDocument::appendGenerated(GeneratedRun run, quint32 length, quint32 lineFeeds, quint32 surplus)
{
    const qint64 end = size();
    tell([&](Watcher& watcher) { watcher.aboutToChange(end, 0); });
    history_.clear();
    index_.append(blocks_.generate(std::move(run), length, lineFeeds, surplus));
    tell([&](Watcher& watcher) { watcher.changed(end, length); });
}

void PreviewDocument::forEachChunk(const std::function<void(QByteArrayView)>& visit) const
{
    snapshot(0, size()).forEachChunk(visit);
}

TextSnapshot PreviewDocument::snapshot(qint64 offset, qint64 length) const
{
    offset = std::clamp<qint64>(offset, 0, size());
    TextSnapshot text(blocks_);
    for (const Piece& piece : index_.piecesIn(offset, std::clamp<qint64>(length, 0, size() - offset)))
        text.add(blocks_, piece);
    return text;
}

QByteArray PreviewDocument::toUtf8() const
{
    return mid(0, size());
}

QByteArray PreviewDocument::mid(qint64 offset, qint64 length) const
{
    offset = std::clamp<qint64>(offset, 0, size());
    length = std::clamp<qint64>(length, 0, size() - offset);
    QByteArray text(length, Qt::Uninitialized);
    char* to = text.data();
    // Copies piece by piece from the byte offset on: with pieces [0,8) and [8,20), offset 5 and
    // length 10 take 3 bytes from the first and 7 from the second.
    for (size_t index = length > 0 ? index_.pieceAt(offset) : 0; length > 0; ++index) {
        const Piece& piece = index_.piece(index);
        const qint64 skip = offset - index_.pieceOffset(index);
        const qint64 count = std::min<qint64>(length, piece.length - skip);
        const TextChunk chunk = blocks_.chunkOf(piece, quint32(skip));
        std::memcpy(to, chunk.view().data(), size_t(count));
        to += count;
        offset += count;
        length -= count;
    }
    return text;
}

TextChunk PreviewDocument::chunkAt(qint64 offset) const
{
    // Out of range gives an empty chunk, so at() returns 0 there and checks such as at(offset + 1)
    // == '\n' are false at the end.
    if (offset < 0 || offset >= size())
        return {};
    const size_t index = index_.pieceAt(offset);
    return blocks_.chunkOf(index_.piece(index), quint32(offset - index_.pieceOffset(index)));
}

char PreviewDocument::at(qint64 offset) const
{
    const TextChunk chunk = chunkAt(offset);
    return chunk.size() > 0 ? chunk.view().front() : 0;
}

qint64 PreviewDocument::lineStart(qint64 line) const
{
    line = std::clamp<qint64>(line, 0, index_.lineFeeds());
    return line == 0 ? 0 : index_.lineStart(line);
}

qint64 PreviewDocument::lineEnd(qint64 line) const
{
    if (line >= index_.lineFeeds())
        return size();
    const qint64 start = lineStart(line);
    qint64 end = lineStart(line + 1) - 1;
    if (end > start && at(end - 1) == '\r')
        --end;
    return end;
}

qint64 PreviewDocument::lineOf(qint64 offset) const
{
    return index_.lineOf(std::clamp<qint64>(offset, 0, size()));
}

QByteArray PreviewDocument::lineText(qint64 line) const
{
    const qint64 start = lineStart(line);
    return mid(start, lineEnd(line) - start);
}

int PreviewDocument::characterLength(qint64 offset) const
{
    // Up to four bytes are read; an invalid sequence counts as one byte.
    return std::max(1, Utf8::sequenceLength(mid(offset, 4)));
}

qint64 PreviewDocument::leadBefore(qint64 from, int lookBack) const
{
    qint64 lead = from;
    // Walks back over at most lookBack continuation bytes; if it still stands on one, no lead is
    // in reach and -1 comes back.
    while (lead > 0 && from - lead < lookBack && isContinuation(at(lead)))
        --lead;
    return isContinuation(at(lead)) ? -1 : lead;
}

qint64 PreviewDocument::validPosition(qint64 offset) const
{
    offset = std::clamp<qint64>(offset, 0, size());
    if (offset == 0 || offset == size())
        return offset;
    // Inside a sequence the position moves back to its lead, at most three bytes before offset,
    // but only if that sequence really covers offset.
    if (isContinuation(at(offset))) {
        const qint64 lead = leadBefore(offset - 1, 2);
        if (lead >= 0 && lead + characterLength(lead) > offset)
            return lead;
    }
    // Between CR and LF the position moves in front of the CR.
    if (at(offset) == '\n' && at(offset - 1) == '\r')
        return offset - 1;
    return offset;
}

qint64 PreviewDocument::nextPosition(qint64 offset) const
{
    offset = validPosition(offset);
    if (offset >= size())
        return size();
    // A CR LF is stepped over as one.
    if (at(offset) == '\r' && at(offset + 1) == '\n')
        return offset + 2;
    return offset + characterLength(offset);
}

qint64 PreviewDocument::previousPosition(qint64 offset) const
{
    offset = validPosition(offset);
    if (offset == 0)
        return 0;
    qint64 previous = offset - 1;
    // The lead may lie up to four bytes back and is taken only if its sequence ends exactly at
    // offset; otherwise one byte is stepped.
    const qint64 lead = leadBefore(offset - 1, 3);
    if (lead >= 0 && lead + characterLength(lead) == offset)
        previous = lead;
    if (previous > 0 && at(previous) == '\n' && at(previous - 1) == '\r')
        --previous;
    return previous;
}

bool PreviewDocument::replace(qint64 offset, qint64 length, QByteArrayView utf8, Kind kind)
{
    // The bytes are stored only inside edit(), after its no-op check, so an empty edit stores
    // nothing.
    return edit(offset, length, utf8.size(), kind, [&] { return blocks_.store(utf8); });
}

bool PreviewDocument::paste(qint64 offset, qint64 length, const TextSnapshot& text, Kind kind)
{
    return edit(offset, length, text.size(), kind, [&] {
        // Text taken from this document reuses its pieces; other text is stored chunk by chunk.
        if (text.isOf(blocks_))
            return text.pieces();
        std::vector<Piece> pieces;
        text.forEachChunk([&](QByteArrayView chunk) {
            const std::vector<Piece> stored = blocks_.store(chunk);
            pieces.insert(pieces.end(), stored.begin(), stored.end());
        });
        return pieces;
    });
}

bool PreviewDocument::edit(qint64 offset, qint64 length, qint64 insertedLength, Kind kind,
                           const std::function<std::vector<Piece>()>& inserted)
{
    offset = std::clamp<qint64>(offset, 0, size());
    length = std::clamp<qint64>(length, 0, size() - offset);
    // Removing and inserting nothing changes nothing: no watcher is told and false comes back.
    if (length == 0 && insertedLength == 0)
        return false;
    tell([&](Watcher& watcher) { watcher.aboutToChange(offset, length); });
    // The removed pieces are taken before index_.replace() so the edit is recorded with them.
    Edit edit{offset, length, insertedLength, index_.piecesIn(offset, length), inserted()};
    index_.replace(offset, length, edit.inserted);
    history_.record(std::move(edit), kind);
    tell([&](Watcher& watcher) { watcher.changed(offset, insertedLength); });
    return true;
}

qint64 PreviewDocument::make(const Edit* edit)
{
    // A null edit changes nothing and gives 0.
    if (!edit)
        return 0;
    tell([&](Watcher& watcher) { watcher.aboutToChange(edit->offset, edit->removedLength); });
    index_.replace(edit->offset, edit->removedLength, edit->inserted);
    tell([&](Watcher& watcher) { watcher.changed(edit->offset, edit->insertedLength); });
    // The offset just after the inserted text, e.g. 12 for an edit inserting 5 bytes at 7.
    return edit->offset + edit->insertedLength;
}
