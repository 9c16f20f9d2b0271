#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

class PreviewDocument;
class TextChunk;

// Finds text in a document's UTF-8 bytes where they are stored, without a
// copy of the text, a slice at a time so that a search through a large
// document can let the window go on between slices. A match may run over
// the ends of the pieces the text is held in. Without matching case,
// characters are compared by their simple case folding (so "É" finds "é",
// "K" finds "k" and the Kelvin sign).
//
// Offsets are bytes. The document may change between slices: the search
// then goes on over what the document holds, never reading past its end.
class DocumentSearch {
public:
    struct Match {
        qint64 offset;
        qint64 length;
        bool operator==(const Match&) const = default;
    };

    DocumentSearch(const PreviewDocument& document, QStringView text, bool matchCase);

    // Looks for the first match that starts at or after `from`, going round
    // to the start of the text when there is none; or, backwards, for the
    // last match that starts before `from`, going round from the end.
    void start(qint64 from, bool backwards);
    // Searches on until the search is over or the deadline passes; true
    // when it is over, and then result() holds the match, if any.
    bool run(QDeadlineTimer deadline);
    std::optional<Match> result() const { return result_; }
    // The whole search at once.
    std::optional<Match> find(qint64 from, bool backwards);

private:
    struct Range {
        qint64 from, to;
    };
    // The match in [from, to) nearest the search's direction's end: the
    // first going forward, the last going backward.
    std::optional<Match> searchIn(qint64 from, qint64 to) const;
    // The length of the match at `offset`, or 0; `bytes` are the `left`
    // bytes of its piece from there, and `past` holds what is read beyond.
    qint64 matchBytes(qint64 offset, const uchar* bytes, qsizetype left, TextChunk& past) const;
    qint64 matchFolded(qint64 offset, const uchar* bytes, qsizetype left, TextChunk& past) const;

    const PreviewDocument& document_;
    QByteArray utf8_;
    std::vector<char32_t> folded_;  // the text's characters, folded, when case does not matter
    std::array<bool, 256> firstBytes_{};  // the bytes a match can start with
    int firstByteCount_ = 0;
    bool matchCase_;

    bool backwards_ = false;
    std::vector<Range> ranges_;  // still to search, the next last
    std::optional<Match> result_;
};
