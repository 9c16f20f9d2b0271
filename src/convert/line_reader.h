#pragma once

#include <QByteArrayView>

#include <functional>

// The lines of a delimited UTF-8 text, read one after the other without copying.
// Lines end at CR LF, except inside a quoted field (one that begins with '"'
// right at the start of a line or right after a separator). An empty text has
// no lines; a text ending in CR LF has an empty last line.
class LineReader {
public:
    LineReader() = default;
    // Counts the lines at once, so remaining() is known before the first read;
    // a long count calls `yield` now and then.
    LineReader(QByteArrayView text, QByteArrayView separator, const std::function<void()>& yield = {});
    // The same when the first `known` lines are known to end where
    // `knownEnd` starts: only the lines from there on are counted.
    LineReader(QByteArrayView text, QByteArrayView separator, const std::function<void()>& yield,
               qint64 known, qsizetype knownEnd);
    // Reads on from `position`, the start of a line found by an earlier reader
    // of the same text (`quotes` as that one's mayHoldQuotes()), without
    // counting what is left.
    static LineReader resumeAt(QByteArrayView text, QByteArrayView separator, bool quotes, qsizetype position);

    qint64 remaining() const { return remaining_; }
    bool atEnd() const { return remaining_ == 0; }
    // Whether the text holds a quote at all; without one no field is quoted.
    bool mayHoldQuotes() const { return quotes_; }

    // The next line; an empty view once every line has been read.
    QByteArrayView next();
    QByteArrayView peek() const;
    // Passes over the next line, known to be followed by one starting at `next`.
    void skipTo(qsizetype next)
    {
        --remaining_;
        pos_ = next;
    }
    // Whether the line read last ran to the end of the text.
    bool ended() const { return done_; }
    // Where the next line starts (the text's size after the last).
    qsizetype position() const { return done_ ? text_.size() : pos_; }

private:
    QByteArrayView advance();
    qsizetype lineEnd(qsizetype from);
    qsizetype quoteFrom(qsizetype from);

    QByteArrayView text_;
    QByteArrayView separator_;
    qsizetype pos_ = 0;
    qsizetype nextQuote_ = 0;  // the first quote at or after some earlier position
    bool quotes_ = false;
    bool done_ = true;
    qint64 remaining_ = 0;
};
