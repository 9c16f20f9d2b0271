/*
 * Turns what a conversion emits into document content, gathering plain text in text_ and
 * consecutive generated rows in run_. append() pushes any run before gathering text and
 * appendRow() pushes gathered text before growing a run, so content reaches the document in the
 * order it came.
 */
#include "preview/document_sink.h"

#include "preview/preview_document.h"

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

void DocumentSink::appendRow(QByteArrayView before, const RowOrigin& origin)
{
    if (!before.isEmpty())
        append(before);
    const GeneratedRun& run = run_.rows;
    // A row goes on with the run only if it comes from the same rows, starts at the line the run
    // stops before, and uses the same row tags; otherwise, or once runBytes would be passed, a new
    // run starts.
    const bool continues = run_.length > 0 && run.rows == origin.rows && run.next == origin.line
                           && run.useRowTags == origin.useRowTags;
    const TextSize& row = origin.size;
    if (!continues || run_.length + row.bytes > runBytes) {
        push();
        run_.rows = {origin.rows, origin.line, origin.line, 0, origin.useRowTags};
    }
    // Reached only with a fresh run, since a continuing run stays within runBytes; here a row
    // whose byte count cannot fit the run's quint32 length goes to the base class.
    if (row.bytes >= qint64(std::numeric_limits<quint32>::max()) - run_.length) {
        XmlSink::appendRow({}, origin);  // too long for a block of its own: kept as text
        return;
    }
    pushText();
    run_.lineFeeds += quint32(row.lineFeeds);
    run_.surplus += quint32(row.surplus);
    run_.length += quint32(row.bytes);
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
