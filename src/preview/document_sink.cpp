#include "preview/document_sink.h"

#include "preview/preview_document.h"
#include "preview/utf16_units.h"

#include <cstring>
#include <limits>

namespace {
// The LFs in `length` bytes, eight at a time: a row holds about one per
// field, so a search per LF would cost more than reading every byte.
quint32 lineFeedsIn(const char* bytes, size_t length)
{
    constexpr quint64 ones = 0x0101010101010101ULL, low7 = 0x7F7F7F7F7F7F7F7FULL;
    quint32 count = 0;
    size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        quint64 word;
        std::memcpy(&word, bytes + at, 8);
        const quint64 x = word ^ (ones * '\n');
        // Bit 7 of a byte is set where the byte was not an LF.
        const quint64 notLf = (((x & low7) + low7) | x) & ~low7;
        count += 8 - quint32((((notLf >> 7) * ones) >> 56));
    }
    for (; at < length; ++at)
        count += bytes[at] == '\n';
    return count;
}
}

void DocumentSink::clear()
{
    text_.resize(0);
    run_ = {};
    document_.clear();
    grown_ = true;
}

void DocumentSink::append(QByteArrayView utf8)
{
    pushRun();
    text_.append(utf8);
}

void DocumentSink::appendRow(QByteArrayView utf8, qsizetype rowStart, const RowOrigin& origin)
{
    const QByteArrayView row = utf8.sliced(rowStart);
    if (rowStart > 0)
        append(utf8.first(rowStart));
    const GeneratedRun& run = run_.rows;
    const bool continues = run_.length > 0 && run.rows == origin.rows && run.next == origin.line
                           && run.useRowTags == origin.useRowTags;
    if (!continues || run_.length + row.size() > runBytes) {
        push();
        run_.rows = {origin.rows, origin.line, origin.line, 0, origin.useRowTags};
    }
    if (row.size() >= qsizetype(std::numeric_limits<quint32>::max()) - run_.length) {
        append(row);  // too long for a block of its own: kept as text
        return;
    }
    pushText();
    run_.lineFeeds += lineFeedsIn(row.data(), size_t(row.size()));
    run_.surplus += Utf16Units::surplus(row.data(), size_t(row.size()));
    run_.length += quint32(row.size());
    run_.rows.next = origin.next;
    ++run_.rows.count;
}

void DocumentSink::push()
{
    pushText();
    pushRun();
}

void DocumentSink::pushText()
{
    if (text_.isEmpty())
        return;
    document_.append(text_);
    text_.resize(0);
    grown_ = true;
}

void DocumentSink::pushRun()
{
    if (run_.length == 0)
        return;
    document_.appendGenerated(std::move(run_.rows), run_.length, run_.lineFeeds, run_.surplus);
    run_ = {};
    grown_ = true;
}
