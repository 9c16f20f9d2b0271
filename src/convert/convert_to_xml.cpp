/*
 * Converts delimited text to XML in one pass driven by Conversion::run. prepare reads the options
 * and sets up a LineReader, nameFields takes field names from the header line or numbers them,
 * keepRows builds the XmlRows that can remake regular rows, writeRows emits each data line, and
 * finish closes the root. Every step runs through the StepTrap under the caller's first number
 * plus its Step offset, so a failing step is reported there and the run goes on. While a row may
 * still be remade by XmlRows its steps only measure, and writeAsText turns what was measured into
 * text once a step fails or the row-tags flag changes.
 */
#include "convert/convert_to_xml.h"

#include "convert/line_reader.h"
#include "convert/pending_xml.h"
#include "convert/raw_field.h"
#include "convert/row_xml.h"
#include "convert/xml_measure.h"
#include "convert/xml_name.h"
#include "convert/xml_rows.h"

#include <limits>
#include <optional>
#include <vector>

// A count of 2 gives two blanks; zero and negative counts give the empty text, which is also what
// indentText holds before its first change.
QString IndentSpaces(qint16 count)
{
    return count < 1 ? QString() : QString(count, QLatin1Char(' '));
}

// The offsets in Step are added to these: under tablePageNext, splitValues is reported as 162 + 72
// = 234, and under applyChanges as 172.
const ConversionSteps ConversionSteps::tablePageNext = {162};
const ConversionSteps ConversionSteps::applyChanges = {100};

namespace {
// Each step's distance from the caller's first number. The numbers left out
// belong to statements that have no step of their own here (working lists
// made empty, loop ends, the split's own test), so nothing reports them.
namespace Step {
enum : int {
    indentation = 8,
    readSeparator = 10, readXmlTag = 12, readRowTag = 14,
    busyPointer = 16,
    clearPending = 18, clearPreview = 20,
    splitLines = 38,
    headerTest = 40, headerLine = 42, headerNames = 44, headerDataLines = 46,
    plainTest = 48, plainFirstLine = 50, plainNameLoop = 52, plainYield = 54, plainNameAdded = 56,
    rootStart = 62,
    lineLoop = 64, lineYield = 66, progress = 68,
    splitValues = 72,
    padTest = 74, padLoop = 76, padYield = 78, padValueAdded = 80,
    rowStartTest = 86, rowStart = 88,
    fieldLoop = 90, fieldYield = 92, fieldIndent = 94, fieldElement = 96,
    rowEndTest = 100, rowEnd = 102,
    writeRow = 104, clearPendingRow = 106,
    rootEnd = 110, writeRootEnd = 112, clearPendingEnd = 114,
    progressZero = 116, defaultPointer = 118,
};
}

// The limit passed to splitFields where a line must give every field it holds, as for the header
// and the first line.
constexpr qsizetype allFields = std::numeric_limits<qsizetype>::max();

class Conversion {
public:
    Conversion(const QByteArray& storedText, const XmlOptionReaders& options, XmlSink& sink,
               const ConversionHooks& hooks, StepTrap& trap, const ConversionSteps& steps,
               const MeasuredLines& measured)
        : text_(storedText), options_(options), sink_(sink), hooks_(hooks), trap_(trap),
          first_(steps.first), measured_(measured)
    {
    }

    void run()
    {
        prepare();
        nameFields();
        keepRows();
        writeRows();
        finish();
    }

private:
    void prepare();
    void nameFields();
    void keepRows();
    void writeRows();
    void writeFields();
    void finish();
    void splitNextLine();
    qsizetype valueCount() const
    {
        return rowMeasured_ ? qsizetype(names_.size()) : qsizetype(values_.size());
    }

    QByteArrayView firstLine() const;
    void addName(QByteArrayView name);
    const QByteArray& indentText();
    // The trap's number for a step: with first_ at 100, at(Step::rowEnd) is 202.
    int at(int step) const { return first_ + step; }

    // The steps that make a row's text: a row is one that XmlRows makes
    // again only when each of them succeeded and the use-row-tags flag read
    // the same every time. While a row may still be one, its steps only
    // measure what they would write (see writeAsText).
    template <class Body>
    void rowStep(int step, Body&& body)
    {
        if (!trap_.step(at(step), body))
            writeAsText();
    }
    template <class Condition>
    bool rowTest(int step, Condition&& condition)
    {
        bool result = true;
        // A test whose step fails leaves result true.
        rowStep(step, [&] { result = condition(); });
        return result;
    }
    bool useRowTags()
    {
        const bool on = options_.useRowTags();
        // A read that differs from the earlier one in the same row means XmlRows, which remakes a
        // row under a single flag, cannot remake this one.
        if (flagRead_ && on != rowFlag_)
            writeAsText();
        rowFlag_ = on;
        flagRead_ = true;
        return on;
    }
    void writeAsText();
    void putTag(const char* before, const QByteArray& tag, const char* after)
    {
        pending_.put(before);
        pending_.put(tag);
        pending_.put(after);
    }

    const QByteArray text_;  // its own: the stored text may change while it yields
    const XmlOptionReaders& options_;
    XmlSink& sink_;
    const ConversionHooks& hooks_;
    StepTrap& trap_;
    const int first_;
    MeasuredLines measured_;  // none unless they are this text's lines

    QByteArray separator_, xmlTag_, rowTag_;
    // Set by each field's indent step: 2 inside row tags, 1 without; indentText follows it.
    qint16 indentation_ = 0;
    qint16 indentTextFor_ = 0;
    QByteArray indentText_;
    LineReader lines_;
    qint64 linesTaken_ = 0;
    qsizetype line_ = 0;  // where the row's line starts
    qint64 dataLines_ = 0;
    std::vector<FieldTags> names_;
    std::vector<RawField> values_;
    PendingXml pending_;
    // Null when XmlRows could not be built; then no row is regular.
    std::shared_ptr<const XmlRows> rows_;
    bool regular_ = false;
    bool flagRead_ = false;
    bool rowFlag_ = false;
    // What a row that may still be regular has measured instead of writing.
    bool rowStarted_ = false;
    size_t fieldsMeasured_ = 0;
    XmlMeasure rowValues_;
    // A row whose line was measured while it was read: its values are split
    // only when it has to be written as text.
    bool rowMeasured_ = false;
    MeasuredLines::Line measuredLine_{};
};

void Conversion::prepare()
{
    trap_.step(at(Step::indentation), [&] { indentation_ = 0; });
    trap_.step(at(Step::readSeparator), [&] { separator_ = options_.separator().toUtf8(); });
    trap_.step(at(Step::readXmlTag), [&] { xmlTag_ = XmlName(options_.xmlTag().toUtf8()); });
    trap_.step(at(Step::readRowTag), [&] { rowTag_ = XmlName(options_.rowTag().toUtf8()); });
    trap_.step(at(Step::busyPointer), [&] { hooks_.busyPointer(true); });
    trap_.step(at(Step::clearPending), [&] { pending_.clear(); });
    trap_.step(at(Step::clearPreview), [&] { sink_.clear(); });
    // Measurements of another buffer or separator are dropped, and every line is read afresh.
    if (!measured_.describe(text_, separator_))
        measured_ = {};
    trap_.step(at(Step::splitLines), [&] {
        if (measured_.count() > 0) {
            // The first line and the measured ones are known, so counting starts where the line
            // after the last measured one begins, and remaining() still covers every line.
            lines_ = LineReader(text_, separator_, hooks_.yield, 1 + measured_.count(),
                                measured_.line(measured_.count() - 1).next);
        } else {
            lines_ = LineReader(text_, separator_, hooks_.yield);
        }
        // At this point every line counts as a data line; a header step lowers this after taking
        // the header.
        dataLines_ = lines_.remaining();
    });
}

QByteArrayView Conversion::firstLine() const
{
    // An empty text leaves the reader at its end, so both ways of naming fields fail here instead
    // of working on an empty view.
    if (lines_.atEnd())
        throw Failure(QStringLiteral("The text to convert is empty: it has no first line."));
    return lines_.peek();
}

void Conversion::addName(QByteArrayView text)
{
    const QByteArray name = XmlName(text);
    names_.push_back({'<' + name + '>', "</" + name + ">\r\n"});
}

void Conversion::nameFields()
{
    if (trap_.test(at(Step::headerTest), [&] { return options_.headerRow(); })) {
        std::optional<QByteArrayView> header;
        trap_.step(at(Step::headerLine), [&] {
            header = firstLine();
            lines_.next();  // the data lines are the ones after it
            ++linesTaken_;
        });
        trap_.step(at(Step::headerNames), [&] {
            // When the header step failed, no names come from the header.
            if (!header)
                return;
            std::vector<RawField> fields;
            splitFields(*header, separator_, lines_.mayHoldQuotes(), allFields, fields);
            // Each field becomes a name through XmlName; duplicate header fields give duplicate
            // names.
            for (const RawField& field : fields)
                addName(field.value());
        });
        // The header is no longer counted among the lines to convert.
        trap_.step(at(Step::headerDataLines), [&] { dataLines_ = lines_.remaining(); });
    }
    // The flag is read again here, so if it changed after the header test, both branches or
    // neither run.
    if (trap_.test(at(Step::plainTest), [&] { return !options_.headerRow(); })) {
        qsizetype fieldCount = 0;
        trap_.step(at(Step::plainFirstLine), [&] {
            const QByteArrayView line = firstLine();
            std::vector<RawField> fields;
            splitFields(line, separator_, lines_.mayHoldQuotes(), allFields, fields);
            // Only the field count of the first line is kept; the line is peeked, not taken, so it
            // is converted as a data line too.
            fieldCount = qsizetype(fields.size());
        });
        const qsizetype count = trap_.count(at(Step::plainNameLoop), [&] { return fieldCount; });
        for (qsizetype k = 1; k <= count; ++k) {
            trap_.step(at(Step::plainYield), [&] { hooks_.yield(); });
            trap_.step(at(Step::plainNameAdded),
                       [&] { addName("header" + QByteArray::number(k)); });
        }
    }
}

void Conversion::keepRows()
{
    // Without them every row goes to the sink as text.
    try {
        // Any exception while building it leaves rows_ empty, so every row goes to the sink as
        // text.
        rows_ = std::make_shared<const XmlRows>(text_, separator_, lines_.mayHoldQuotes(), names_, rowTag_,
                                                measured_);
    } catch (const std::exception&) {
        rows_.reset();
    }
}

void Conversion::writeRows()
{
    trap_.step(at(Step::rootStart), [&] {
        pending_.clear();
        putTag("<", xmlTag_, ">\r\n");
    });
    // The number of rows is fixed before any is read.
    const qint64 n = trap_.count(at(Step::lineLoop), [&] { return dataLines_; });
    for (qint64 i = 0; i < n; ++i) {
        trap_.step(at(Step::lineYield), [&] { hooks_.yield(); });
        // With four data lines the progress reads 25, 50, 75 and 100.
        trap_.step(at(Step::progress), [&] { hooks_.progress(double(i + 1) / double(n) * 100.0); });
        // Each row starts regular when XmlRows exists, with nothing measured yet.
        regular_ = rows_ != nullptr;
        flagRead_ = false;
        rowStarted_ = false;
        fieldsMeasured_ = 0;
        rowValues_.clear();
        rowMeasured_ = false;
        // The row's first byte, kept for XmlRows and for writeAsText.
        line_ = lines_.position();
        rowStep(Step::splitValues, [&] { splitNextLine(); });
        // A measured row counts one value per name, so it is never padded; a split line shorter
        // than the names gets empty values.
        if (trap_.test(at(Step::padTest), [&] { return valueCount() < qsizetype(names_.size()); })) {
            const qsizetype missing = trap_.count(at(Step::padLoop), [&] {
                return qsizetype(names_.size()) - valueCount();
            });
            for (qsizetype k = 0; k < missing; ++k) {
                trap_.step(at(Step::padYield), [&] { hooks_.yield(); });
                trap_.step(at(Step::padValueAdded), [&] { values_.emplace_back(); });
            }
        }
        if (rowTest(Step::rowStartTest, [&] { return useRowTags(); }))
            rowStep(Step::rowStart, [&] {
                // A regular row only notes the start tag; XmlRows or writeAsText writes it.
                if (regular_)
                    rowStarted_ = true;
                else
                    RowXml::putStart(pending_, rowTag_);
            });
        writeFields();
        if (rowTest(Step::rowEndTest, [&] { return useRowTags(); }))
            rowStep(Step::rowEnd, [&] {
                if (!regular_)
                    RowXml::putEnd(pending_, rowTag_);
            });
        trap_.step(at(Step::writeRow), [&] {
            if (regular_) {
                // The frame XmlRows writes under the flag, plus the values, taken from the
                // measurement when the line was never split.
                TextSize size = rows_->frameSize(rowFlag_);
                size += rowMeasured_ ? measuredLine_.values : rowValues_.size();
                // The reader now stands at the start of the line after this row, which becomes the
                // origin's next.
                sink_.appendRow(pending_.text(), {rows_, line_, lines_.position(), rowFlag_, size});
            } else {
                sink_.append(pending_.text());
            }
        });
        trap_.step(at(Step::clearPendingRow), [&] { pending_.clear(); });
    }
}

void Conversion::splitNextLine()
{
    values_.clear();
    const qint64 measuredIndex = linesTaken_ - 1;  // the measured lines follow the header line
    // Measurements are used only for regular rows whose index lies within those measured.
    if (regular_ && measuredIndex >= 0 && measuredIndex < measured_.count()) {
        measuredLine_ = measured_.line(measuredIndex);
        // A line with another number of fields needs padding or cutting, so it is read and split
        // as usual.
        if (measuredLine_.fields == qsizetype(names_.size())) {
            // The line is passed over unread; its values stay unsplit unless writeAsText needs
            // them.
            lines_.skipTo(measuredLine_.next);
            ++linesTaken_;
            rowMeasured_ = true;
            return;
        }
    }
    const QByteArrayView line = lines_.next();
    ++linesTaken_;
    // Splits into at most one value per name.
    splitFields(line, separator_, lines_.mayHoldQuotes(), qsizetype(names_.size()), values_);
}

void Conversion::writeFields()
{
    qsizetype count = 0;
    // A failed count turns the row to text and leaves count at 0, so no fields follow.
    rowStep(Step::fieldLoop, [&] { count = qsizetype(names_.size()); });
    for (qsizetype k = 0; k < count; ++k) {
        trap_.step(at(Step::fieldYield), [&] { hooks_.yield(); });
        // The flag is read at every field, so a change in mid-row is caught by useRowTags.
        rowStep(Step::fieldIndent, [&] { indentation_ = useRowTags() ? 2 : 1; });
        rowStep(Step::fieldElement, [&] {
            // Null for a field the line lacks when padding did not supply a value.
            const RawField* value = size_t(k) < values_.size() ? &values_[size_t(k)] : nullptr;
            if (!regular_) {
                RowXml::putField(pending_, indentText(), names_[size_t(k)], value);
                return;
            }
            if (value)
                rowValues_.putValue(*value);
            // Counts the measured fields, so that writeAsText writes exactly these, in order.
            ++fieldsMeasured_;
        });
    }
}

void Conversion::finish()
{
    trap_.step(at(Step::rootEnd), [&] {
        // Unlike every other tag, no line break follows the root end tag.
        putTag("</", xmlTag_, ">");
    });
    trap_.step(at(Step::writeRootEnd), [&] { sink_.append(pending_.text()); });
    trap_.step(at(Step::clearPendingEnd), [&] { pending_.clear(); });
    trap_.step(at(Step::progressZero), [&] { hooks_.progress(0); });
    trap_.step(at(Step::defaultPointer), [&] { hooks_.busyPointer(false); });
}

// From here on the row is written as text: what its steps only measured so
// far is written now, as they would have written it.
void Conversion::writeAsText()
{
    // Runs on every failed row step; only the first one in a row writes anything.
    if (!regular_)
        return;
    regular_ = false;
    if (rowMeasured_) {
        // The line without its CR LF, which ends where the next one starts.
        rowMeasured_ = false;
        // For a line at 10 whose next line starts at 25, the slice is bytes 10 to 22, leaving out
        // the CR LF at 23 and 24.
        const qsizetype end = measuredLine_.next - 2;
        splitFields(QByteArrayView(text_).sliced(line_, end - line_), separator_, lines_.mayHoldQuotes(),
                    qsizetype(names_.size()), values_);
    }
    if (rowStarted_)
        RowXml::putStart(pending_, rowTag_);
    // The indent follows the flag the row was measured under: two blanks with row tags, one
    // without.
    const QByteArray indent = IndentSpaces(rowFlag_ ? 2 : 1).toUtf8();
    // Fields not yet measured are written by their own steps afterwards, now that regular_ is
    // false.
    for (size_t k = 0; k < fieldsMeasured_; ++k)
        RowXml::putField(pending_, indent, names_[k], k < values_.size() ? &values_[k] : nullptr);
}

// IndentSpaces makes every indentation; it is only called again when the
// indentation changes.
const QByteArray& Conversion::indentText()
{
    // indentTextFor_ starts at 0 with an empty text, which matches IndentSpaces(0).
    if (indentation_ != indentTextFor_) {
        indentText_ = IndentSpaces(indentation_).toUtf8();
        indentTextFor_ = indentation_;
    }
    return indentText_;
}
}  // namespace

void XmlSink::appendRow(QByteArrayView before, const RowOrigin& origin)
{
    // The prefix and the remade row are gathered in rowText_ first, so the sink gets them in a
    // single append.
    rowText_.clear();
    rowText_.put(before);
    origin.rows->write(origin.line, 1, origin.useRowTags, origin.size.bytes, rowText_);
    append(rowText_.text());
}

void ConvertToXml(const QByteArray& storedText, const XmlOptionReaders& options, XmlSink& sink,
                  const ConversionHooks& hooks, StepTrap& trap, const ConversionSteps& steps,
                  const MeasuredLines& measured)
{
    Conversion(storedText, options, sink, hooks, trap, steps, measured).run();
}
