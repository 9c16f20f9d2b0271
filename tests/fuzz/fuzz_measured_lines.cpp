// Values of any bytes, written and measured as the table page's reading
// writes them, convert with the measured lines into the preview document,
// read back in either direction and as the save gets it, exactly as the same
// text converts without them.
#include "convert/convert_to_xml.h"
#include "convert/measured_lines_builder.h"
#include "db/table_text.h"
#include "preview/document_sink.h"
#include "preview/preview_document.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {
// Names the check that failed before the fuzzer keeps the input.
#define check(ok) \
    if (!(ok)) { \
        std::fprintf(stderr, "failed at line %d: %s\n", __LINE__, #ok); \
        std::abort(); \
    }

using Value = std::optional<std::string>;  // nullopt: NULL

Value someValue(FuzzedDataProvider& input)
{
    // Escaping counts four-byte characters led by F1 to F3 sixteen bytes at a
    // time; those led by F0 or F4 one by one.
    static const char* const pieces[] = {",", "\"", "\r", "\n", "\r\n", "&", "<", ">", "\t", "\x01",
                                         "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF3\xA0\x80\x81",
                                         "\xEF\xBF\xBE", "\xED\xA0\x80", "\xF0\x9F", "\x80", "plain text, on and on "};
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return std::nullopt;
    case 1:
        return input.ConsumeRandomLengthString(40);
    default: {
        std::string value;
        for (int n = input.ConsumeIntegralInRange(0, 12); n > 0; --n)
            value += pieces[input.ConsumeIntegralInRange<size_t>(0, std::size(pieces) - 1)];
        return value;
    }
    }
}

QByteArrayView view(const Value& value)
{
    return value ? QByteArrayView(value->data(), qsizetype(value->size())) : QByteArrayView();
}

struct Table {
    QByteArray text;
    MeasuredLines lines;
};

// The table text as ReadTable writes it when every step succeeds: a row
// whose values fit their bound buffers goes in as its prepared line, and is
// measured; any other value by value.
Table read(const std::vector<std::string>& names, const std::vector<std::vector<Value>>& rows, size_t bound)
{
    Table table;
    MeasuredLinesBuilder lines;
    for (const std::string& name : names) {
        AppendField(table.text, QByteArrayView(name.data(), qsizetype(name.size())));
        table.text.append(',');
    }
    table.text.chop(1);
    table.text.append("\r\n");
    lines.begin(table.text);
    std::vector<QByteArrayView> values;
    std::vector<char> prepared;
    for (const std::vector<Value>& row : rows) {
        values.clear();
        bool fits = true;
        size_t room = 0;
        for (const Value& value : row) {
            values.push_back(view(value));
            fits = fits && (!value || value->size() <= bound);
            room += size_t(FieldBytesAtMost(values.back().size())) + 1;
        }
        TextSize measured;
        if (fits) {
            prepared.resize(room);
            const char* end = WritePreparedLine(prepared.data(), values, measured);
            AppendLine(table.text, QByteArrayView(prepared.data(), end));
        } else {
            for (const QByteArrayView value : values) {
                AppendField(table.text, NullToText(value.isNull(), value, ""));
                table.text.append(',');
            }
        }
        table.text.chop(1);
        lines.cut(table.text);
        table.text.append("\r\n");
        if (fits)
            lines.add(table.text, qint32(names.size()), measured);
        else
            lines.stop();
    }
    table.text.chop(2);
    lines.cut(table.text);
    table.lines = lines.finish(table.text);
    return table;
}

class TextSink : public XmlSink {
public:
    void clear() override { xml.clear(); }
    void append(QByteArrayView utf8) override { xml += utf8; }
    QByteArray xml;
};

// The rows' mismatch report is the one message the conversion may give.
void failOnMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler(failOnMessage);
    FuzzedDataProvider input(data, size);
    const bool comma = input.ConsumeIntegralInRange(0, 7) > 0, header = input.ConsumeIntegralInRange(0, 7) > 0;
    // The use-row-tags flag turns over after so many reads, inside a row or between rows.
    const int turnAt = input.ConsumeIntegralInRange(0, 4000);
    const bool startWithRowTags = input.ConsumeBool();
    const size_t bound = input.ConsumeIntegralInRange<size_t>(0, 48);
    const int repeat = input.ConsumeIntegralInRange(1, 4000);
    std::vector<std::string> names(input.ConsumeIntegralInRange<size_t>(1, 6));
    for (std::string& name : names)
        name = input.ConsumeBool() ? input.ConsumeRandomLengthString(12) : "c";
    std::vector<std::vector<Value>> distinct(input.ConsumeIntegralInRange<size_t>(0, 8));
    for (std::vector<Value>& row : distinct) {
        for (size_t k = 0; k < names.size(); ++k)
            row.push_back(someValue(input));
    }
    std::vector<std::vector<Value>> rows;
    for (int r = 0; r < repeat && !distinct.empty(); ++r)
        rows.insert(rows.end(), distinct.begin(), distinct.end());
    const Table table = read(names, rows, bound);

    const auto convert = [&](XmlSink& sink, const MeasuredLines& lines) {
        int reads = 0;
        XmlOptionReaders options{[&] { return comma ? QStringLiteral(",") : QStringLiteral(";"); },
                                 [] { return QStringLiteral("XML"); }, [] { return QStringLiteral("row"); },
                                 [&] { return header; }, [&] { return startWithRowTags != (++reads > turnAt); }};
        StepTrap trap(QStringLiteral("fuzz"), [](const QString&, const QString&, int) {});
        ConvertToXml(table.text, options, sink, {[](double) {}, [] {}, [](bool) {}}, trap,
                     ConversionSteps::applyChanges, lines);
    };
    TextSink plain, measured;
    convert(plain, {});
    convert(measured, table.lines);
    const QByteArray& xml = plain.xml;
    check(measured.xml == xml);

    PreviewDocument document;
    DocumentSink sink(document);
    convert(sink, table.lines);
    sink.push();
    check(document.toUtf8() == xml);
    check(document.lineCount() == xml.count('\n') + 1);
    check(document.utf16Size() == QString::fromUtf8(xml).size());
    // Backwards, so that blocks read longest ago are made again.
    for (qint64 end = xml.size(), from; end > 0; end = from) {
        from = std::max<qint64>(end - 40000, 0);
        check(document.mid(from, end - from) == xml.mid(from, end - from));
    }
    const qint64 line = document.lineCount() / 2;
    qsizetype start = 0;
    for (qint64 k = 0; k < line; ++k)
        start = xml.indexOf('\n', start) + 1;
    check(document.lineStart(line) == start);
    // What the save page hands the file writer.
    QByteArray saved;
    document.forEachChunk([&](QByteArrayView chunk) { saved += chunk; });
    check(saved == xml);
    return 0;
}
