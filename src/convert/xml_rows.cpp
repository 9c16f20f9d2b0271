#include "convert/xml_rows.h"

#include "convert/convert_to_xml.h"
#include "convert/line_reader.h"

XmlRows::XmlRows(QByteArray text, QByteArray separator, bool quotes, std::vector<FieldTags> names,
                 const QByteArray& rowTag)
    : text_(std::move(text)), separator_(std::move(separator)), quotes_(quotes), names_(std::move(names)),
      rowStart_(" <" + rowTag + ">\r\n"), rowEnd_(" </" + rowTag + ">\r\n"),
      indentWithRows_(IndentSpaces(2).toUtf8()), indentWithout_(IndentSpaces(1).toUtf8())
{
}

void XmlRows::write(qsizetype line, qint64 count, bool useRowTags, PendingXml& out) const
{
    LineReader lines = LineReader::resumeAt(text_, separator_, quotes_, line);
    const QByteArray& indent = useRowTags ? indentWithRows_ : indentWithout_;
    std::vector<RawField> values;
    values.reserve(names_.size());
    for (qint64 i = 0; i < count; ++i) {
        values.clear();
        splitFields(lines.next(), separator_, quotes_, qsizetype(names_.size()), values);
        if (useRowTags)
            out.put(rowStart_);
        for (size_t k = 0; k < names_.size(); ++k)
            putField(out, indent, names_[k], k < values.size() ? &values[k] : nullptr);
        if (useRowTags)
            out.put(rowEnd_);
    }
}
