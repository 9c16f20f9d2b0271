/*
 * Writes the XML of table rows straight from the table text. The constructor runs the row layout
 * once for each form, with and without row tags, over a sink that splits it at each value. A row
 * is then those fixed stretches with its escaped values between them, and the constructor also
 * measures that frame. write() splits each line, taking its end from MeasuredLines where the line
 * was measured and finding it in the text otherwise. It then checks the written size against the
 * size the caller measured.
 */
#include "convert/xml_rows.h"

#include "convert/convert_to_xml.h"
#include "convert/line_reader.h"
#include "convert/xml_measure.h"

#include <QtGlobal>

#include <mutex>
#include <optional>

namespace {
// Keeps what a row writes around its values, a text for each stretch
// between two of them.
struct Stretches {
    // Keeps one text per stretch: putValue opens the next, so n fields leave n + 1 texts.
    std::vector<QByteArray>& texts;
    void put(QByteArrayView text) { texts.back() += text; }
    void putValue(const RawField&) { texts.emplace_back(); }
};
}

XmlRows::XmlRows(QByteArray text, QByteArray separator, bool quotes, std::vector<FieldTags> names,
                 const QByteArray& rowTag, MeasuredLines measured)
    : text_(std::move(text)), measured_(std::move(measured)), separator_(std::move(separator)), quotes_(quotes),
      names_(std::move(names))
{
    // An empty but non-null field, so putField marks the place of each value.
    const RawField value;  // where each value goes
    for (const bool useRowTags : {false, true}) {
        Stretches between{between_[useRowTags]};
        between.texts.emplace_back();
        if (useRowTags)
            RowXml::putStart(between, rowTag);
        const QByteArray indent = IndentSpaces(useRowTags ? 2 : 1).toUtf8();
        for (const FieldTags& tags : names_)
            RowXml::putField(between, indent, tags, &value);
        if (useRowTags)
            RowXml::putEnd(between, rowTag);
        XmlMeasure frame;
        // With no values only the stretches are put, so frame_ is the size of a row whose values
        // are all empty.
        putRow(frame, useRowTags, {});
        frame_[useRowTags] = frame.size();
    }
}

template <class Sink>
void XmlRows::putRow(Sink& out, bool useRowTags, const std::vector<RawField>& values) const
{
    const std::vector<QByteArray>& between = between_[useRowTags];
    out.put(between[0]);
    // Names past the line's fields get no value, which leaves their elements empty.
    for (size_t k = 0; k < names_.size(); ++k) {
        if (k < values.size())
            out.putValue(values[k]);
        out.put(between[k + 1]);
    }
}

void XmlRows::write(qsizetype line, qint64 count, bool useRowTags, qint64 bytes, PendingXml& out) const
{
    const qsizetype start = out.text().size();
    writeLines(line, count, useRowTags, measured_.lineAt(line), out);
    if (out.text().size() - start == bytes) [[likely]]
        return;
    // Only the first mismatch is logged.
    static std::once_flag told;
    std::call_once(told, [&] {
        qWarning("Orvessa: %lld bytes of rows made where %lld were measured; made again from the table text",
                 static_cast<long long>(out.text().size() - start), static_cast<long long>(bytes));
    });
    out.resize(start, ' ');
    // With -1, every line is found in the text and none is taken from the measure.
    writeLines(line, count, useRowTags, -1, out);
    // Blanks fill a shortfall: rows are read to their measured length, and a blank is no line.
    if (out.text().size() - start < bytes)
        out.resize(start + bytes, ' ');
}

void XmlRows::writeLines(qsizetype line, qint64 count, bool useRowTags, qint64 measured, PendingXml& out) const
{
    // Measured lines end where they were measured to; the rest where they are found.
    std::optional<LineReader> lines;  // under a separator splitLine does not read at
    const bool split = splitsLines(separator_);
    const qsizetype limit = qsizetype(names_.size());
    std::vector<RawField> values;
    values.reserve(names_.size());
    for (qint64 i = 0; i < count; ++i) {
        values.clear();
        // next is where the following line starts. Once a line has no next, no later line has one
        // either, so the reader made below serves the rest.
        const qsizetype next = measured >= 0 && measured < measured_.count() ? measured_.line(measured++).next : -1;
        if (split) {
            // For a measured line the fields end at next - 2, before its CR LF. Otherwise
            // splitLine finds the end, and the next line starts two bytes past it.
            const qsizetype end = splitLine(text_, line, next >= 0 ? next - 2 : text_.size(), separator_[0],
                                            quotes_, limit, values);
            line = next >= 0 ? next : end + 2;
        } else if (next >= 0) {
            splitFields(QByteArrayView(text_).sliced(line, next - 2 - line), separator_, quotes_, limit, values);
            line = next;
        } else {
            if (!lines)
                lines = LineReader::resumeAt(text_, separator_, quotes_, line);
            splitFields(lines->next(), separator_, quotes_, limit, values);
        }
        putRow(out, useRowTags, values);
    }
}
