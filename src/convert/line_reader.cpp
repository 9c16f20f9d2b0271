/*
 * Splits a text into lines at CR LF, following quoted fields across line breaks, and counts the
 * lines at construction with a copy of the reader, so that remaining() is known before any read.
 */
#include "convert/line_reader.h"

#include "convert/delimited_scan.h"

#include <limits>

using namespace DelimitedScan;

LineReader::LineReader(QByteArrayView text, QByteArrayView separator,
                       const std::function<void()>& yield)
    : LineReader(text, separator, yield, 0, 0)
{
}

LineReader::LineReader(QByteArrayView text, QByteArrayView separator,
                       const std::function<void()>& yield, qint64 known, qsizetype knownEnd)
    : text_(text), separator_(separator), done_(text.isEmpty())
{
    // The first quote is cached so that lineEnd searches again only past it; with none, no field
    // can be quoted.
    nextQuote_ = findChar(text_, quote, 0);
    quotes_ = nextQuote_ < text_.size();
    // The copy does the counting, leaving this reader at the first line.
    LineReader counter = *this;
    counter.pos_ = knownEnd;
    remaining_ = known;
    while (!counter.done_) {
        counter.advance();
        // yield runs after every 512 counted lines.
        if (++remaining_ % 512 == 0 && yield)
            yield();
    }
}

LineReader LineReader::resumeAt(QByteArrayView text, QByteArrayView separator, bool quotes, qsizetype position)
{
    LineReader reader;
    reader.text_ = text;
    reader.separator_ = separator;
    reader.pos_ = position;
    reader.quotes_ = quotes;
    reader.nextQuote_ = quotes ? findChar(text, quote, position) : text.size();
    reader.done_ = false;
    // Never counts down to zero, so atEnd() stays false.
    reader.remaining_ = std::numeric_limits<qint64>::max();
    return reader;
}

QByteArrayView LineReader::next()
{
    if (done_)
        return {};
    --remaining_;
    return advance();
}

QByteArrayView LineReader::peek() const
{
    LineReader copy = *this;
    return copy.next();
}

QByteArrayView LineReader::advance()
{
    const qsizetype end = lineEnd(pos_);
    const QByteArrayView line = text_.sliced(pos_, end - pos_);
    if (end >= text_.size())
        done_ = true;
    else
        pos_ = end + 2;
    return line;
}

qsizetype LineReader::quoteFrom(qsizetype from)
{
    if (nextQuote_ < from)
        nextQuote_ = findChar(text_, quote, from);
    return nextQuote_;
}

qsizetype LineReader::lineEnd(qsizetype from)
{
    qsizetype end = findLineBreak(text_, from);
    qsizetype fieldStart = from;
    // Only a quote at the start of a field can move the end of the line.
    while (quoteFrom(fieldStart) < end) {
        qsizetype scanFrom = fieldStart;
        if (text_[fieldStart] == quote) {
            const qsizetype close = findClosingQuote(text_, fieldStart + 1);
            // An unclosed quote runs the line to the end of the text.
            if (close >= text_.size())
                return text_.size();
            // In a,"x CR LF y" CR LF b the first break is at 4, but the quote at 2 closes at 7, so
            // the line runs to the break at 8.
            if (close > end)
                end = findLineBreak(text_, close + 1);
            scanFrom = close + 1;
        }
        const qsizetype separator = findSeparator(text_, separator_, scanFrom, end);
        if (separator >= end)
            return end;
        fieldStart = separator + separator_.size();
    }
    return end;
}
