#include "preview/document_sink.h"

#include "preview/preview_document.h"
#include "preview/utf16_units.h"

#include <cstring>
#include <limits>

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
    const char* const end = row.data() + row.size();
    for (const char* at = row.data(); (at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at))));
         ++at)
        ++run_.lineFeeds;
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
