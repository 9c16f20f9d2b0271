#include "convert/xml_rows.h"

#include "convert/convert_to_xml.h"
#include "convert/line_reader.h"

#include <optional>

XmlRows::XmlRows(QByteArray text, QByteArray separator, bool quotes, std::vector<FieldTags> names,
                 const QByteArray& rowTag, MeasuredLines measured)
    : text_(std::move(text)), measured_(std::move(measured)), separator_(std::move(separator)), quotes_(quotes),
      names_(std::move(names))
{
    const QByteArray rowStart = " <" + rowTag + ">\r\n", rowEnd = " </" + rowTag + ">\r\n";
    for (const bool useRowTags : {false, true}) {
        const QByteArray indent = IndentSpaces(useRowTags ? 2 : 1).toUtf8();
        std::vector<QByteArray>& between = between_[useRowTags];
        between.emplace_back(useRowTags ? rowStart : QByteArray());
        for (const FieldTags& tags : names_) {
            between.back() += indent + tags.open;
            between.push_back(tags.close);
        }
        if (useRowTags)
            between.back() += rowEnd;
        TextSize& frame = frame_[useRowTags];
        for (const QByteArray& text : between) {
            frame.bytes += text.size();
            for (const char c : text) {
                frame.lineFeeds += c == '\n';
                // Tags are well-formed UTF-8: what is not a lead adds no unit.
                frame.surplus += int((uchar(c) & 0xC0) == 0x80) - int(uchar(c) >= 0xF0);
            }
        }
    }
}

void XmlRows::write(qsizetype line, qint64 count, bool useRowTags, PendingXml& out) const
{
    // Measured lines are taken as they were measured, the rest read.
    qint64 measured = measured_.lineAt(line);
    std::optional<LineReader> lines;
    const std::vector<QByteArray>& between = between_[useRowTags];
    std::vector<RawField> values;
    values.reserve(names_.size());
    for (qint64 i = 0; i < count; ++i) {
        QByteArrayView text;
        if (measured >= 0 && measured < measured_.count()) {
            const qsizetype next = measured_.line(measured++).next;
            text = QByteArrayView(text_).sliced(line, next - 2 - line);  // without its CR LF
            line = next;
        } else {
            if (!lines)
                lines = LineReader::resumeAt(text_, separator_, quotes_, line);
            text = lines->next();
        }
        values.clear();
        splitFields(text, separator_, quotes_, qsizetype(names_.size()), values);
        out.put(between[0]);
        for (size_t k = 0; k < names_.size(); ++k) {
            if (k < values.size())
                out.putValue(values[k]);
            out.put(between[k + 1]);
        }
    }
}
