/*
 * Searches the stored bytes directly: case-sensitive search compares UTF-8 bytes, and otherwise
 * the text is folded once while each candidate in the document is decoded and folded as it is
 * read. A table of the bytes a match can start with skips quickly to candidates, using memchr when
 * only one byte can start a match. start splits the document at `from` into two ranges ordered for
 * the direction, and run works through them a window of about a megabyte at a time, checking the
 * deadline after each window, so start must come before run.
 */
#include "preview/document_search.h"

#include "base/utf8.h"
#include "preview/preview_document.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstring>

namespace {
// Slices small enough that a deadline is kept to about a millisecond.
constexpr qint64 windowBytes = 1024 * 1024;
// No character folds to this, so a stray byte never matches.
constexpr char32_t stray = 0x110000;

char32_t fold(char32_t code)
{
    // ASCII folds here without a table lookup: only A to Z change.
    return code < 0x80 ? char32_t(code >= 'A' && code <= 'Z' ? code + 32 : code) : QChar::toCaseFolded(code);
}

// Reads the document's bytes onward from a point, from one stored piece
// into the next when a match runs over its end. The caller holds the piece
// the reading starts in, and in `past` the one it reads on in.
class Reader {
public:
    Reader(const PreviewDocument& document, qint64 offset, const uchar* bytes, qsizetype left, TextChunk& past)
        : document_(document), offset_(offset), bytes_(bytes), left_(left), past_(past)
    {
    }
    int next()
    {
        // Returns -1 at the document's end, where chunkAt gives an empty piece.
        if (left_ == 0) {
            // The new piece goes into the caller's `past`, which keeps its bytes alive after this
            // returns.
            past_ = document_.chunkAt(offset_);
            if (past_.size() == 0)
                return -1;
            bytes_ = reinterpret_cast<const uchar*>(past_.view().data());
            left_ = past_.size();
        }
        --left_;
        ++offset_;
        return *bytes_++;
    }
    qint64 offset() const { return offset_; }

private:
    const PreviewDocument& document_;
    qint64 offset_;
    const uchar* bytes_;
    qsizetype left_;
    TextChunk& past_;
};

// The next character's code point, folded, or `stray`; -1 at the end.
qint64 nextFolded(Reader& reader)
{
    const int lead = reader.next();
    if (lead < 0x80)
        return lead < 0 ? -1 : fold(char32_t(lead));
    // The length comes from the lead byte alone, so a continuation byte in lead position counts as
    // a one-byte stray.
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    uchar bytes[4] = {uchar(lead)};
    for (int k = 1; k < length; ++k) {
        const int next = reader.next();
        // A character cut off by the document's end matches nothing instead of ending the read.
        if (next < 0)
            return stray;
        bytes[k] = uchar(next);
    }
    // Bytes that do not form one whole sequence of that length count as stray.
    return Utf8::sequenceLength(bytes, length) == length ? fold(Utf8::decode(bytes, length)) : stray;
}

void markLead(std::array<bool, 256>& leads, char32_t code)
{
    // Takes the first byte of the character's UTF-8 encoding, the byte a match in the document
    // begins with.
    const QByteArray utf8 = QString::fromUcs4(&code, 1).toUtf8();
    leads[uchar(utf8[0])] = true;
}
}

DocumentSearch::DocumentSearch(const PreviewDocument& document, QStringView text, bool matchCase)
    : document_(document), utf8_(text.toUtf8()), matchCase_(matchCase)
{
    if (utf8_.isEmpty())
        return;
    if (matchCase) {
        firstBytes_[uchar(utf8_[0])] = true;
    } else {
        for (char32_t code : text.toUcs4())
            folded_.push_back(fold(code));
        // Every character that folds as the first one does can start a match.
        markLead(firstBytes_, text.toUcs4().constFirst());
        // Scans only code points below 0x10000 and skips surrogates, which are no characters of
        // their own; for "k" this marks the first bytes of K, k and the Kelvin sign (0xE2).
        for (char32_t code = 0; code < 0x10000; ++code) {
            if (!QChar::isSurrogate(code) && fold(code) == folded_.front())
                markLead(firstBytes_, code);
        }
    }
    // When this is exactly one, searchIn uses memchr on utf8_[0], which is then that byte.
    firstByteCount_ = int(std::count(firstBytes_.begin(), firstBytes_.end(), true));
}

void DocumentSearch::start(qint64 from, bool backwards)
{
    // A start beyond the end clamps to the end.
    from = std::clamp<qint64>(from, 0, document_.size());
    backwards_ = backwards;
    result_.reset();
    ranges_.clear();
    if (utf8_.isEmpty())
        return;
    // Kept in reverse: the next to search last.
    if (backwards)
        ranges_ = {{from, document_.size()}, {0, from}};
    else
        ranges_ = {{0, from}, {from, document_.size()}};
}

bool DocumentSearch::run(QDeadlineTimer deadline)
{
    while (!ranges_.empty()) {
        Range& range = ranges_.back();
        // Cut to the current size on each pass, since the document may have shrunk between slices.
        range.to = std::min(range.to, document_.size());
        if (range.from >= range.to) {
            ranges_.pop_back();
            continue;
        }
        // The window lies at the range's end going backwards and at its start going forwards, so
        // the nearest match is met first.
        const qint64 from = backwards_ ? std::max(range.from, range.to - windowBytes) : range.from;
        const qint64 to = backwards_ ? range.to : std::min(range.to, range.from + windowBytes);
        result_ = searchIn(from, to);
        if (result_) {
            ranges_.clear();
            return true;
        }
        (backwards_ ? range.to : range.from) = backwards_ ? from : to;
        if (deadline.hasExpired())
            return ranges_.empty();
    }
    return true;
}

std::optional<DocumentSearch::Match> DocumentSearch::find(qint64 from, bool backwards)
{
    start(from, backwards);
    // A Forever deadline never expires, so the search runs to its end.
    run(QDeadlineTimer::Forever);
    return result_;
}

std::optional<DocumentSearch::Match> DocumentSearch::searchIn(qint64 from, qint64 to) const
{
    std::optional<Match> found;
    TextChunk past;  // kept out of the attempts: most never read past their piece
    for (qint64 at = from; at < to;) {
        // Held while an attempt below reads on into other blocks.
        const TextChunk chunk = document_.chunkAt(at);
        const QByteArrayView piece = chunk.view();
        const auto* bytes = reinterpret_cast<const uchar*>(piece.data());
        // Only match starts are limited to `to`; an attempt reads the rest of the piece and
        // beyond, so a match may end past `to`.
        const qsizetype end = std::min<qint64>(piece.size(), to - at);
        for (qsizetype i = 0; i < end; ++i) {
            if (firstByteCount_ == 1) {
                const void* next = std::memchr(bytes + i, utf8_[0], size_t(end - i));
                if (!next)
                    break;
                i = static_cast<const uchar*>(next) - bytes;
            } else {
                while (i < end && !firstBytes_[bytes[i]])
                    ++i;
                if (i == end)
                    break;
            }
            const qint64 length = matchCase_ ? matchBytes(at + i, bytes + i, piece.size() - i, past)
                                             : matchFolded(at + i, bytes + i, piece.size() - i, past);
            if (length > 0) {
                found = Match{at + i, length};
                // Going backwards the loop keeps searching, so the last match in the window is
                // kept.
                if (!backwards_)
                    return found;
            }
        }
        at += end;
    }
    return found;
}

qint64 DocumentSearch::matchBytes(qint64 offset, const uchar* bytes, qsizetype left, TextChunk& past) const
{
    // When the whole text fits in the rest of the piece, one memcmp decides; otherwise bytes are
    // read on through the following pieces.
    if (left >= utf8_.size())
        return std::memcmp(bytes, utf8_.constData(), size_t(utf8_.size())) == 0 ? utf8_.size() : 0;
    Reader reader(document_, offset, bytes, left, past);
    for (char wanted : utf8_) {
        if (reader.next() != uchar(wanted))
            return 0;
    }
    return utf8_.size();
}

qint64 DocumentSearch::matchFolded(qint64 offset, const uchar* bytes, qsizetype left, TextChunk& past) const
{
    Reader reader(document_, offset, bytes, left, past);
    for (char32_t wanted : folded_) {
        if (nextFolded(reader) != qint64(wanted))
            return 0;
    }
    // Counted in document bytes, which can differ from the text's own length: a search for "k" can
    // match the three-byte Kelvin sign.
    return reader.offset() - offset;
}
