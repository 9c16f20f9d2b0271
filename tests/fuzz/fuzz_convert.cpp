// Any table text under any options converts to well-formed XML in which
// every row has one element per field name, holding the line's value.
#include "convert/convert_to_xml.h"
#include "preview/document_sink.h"
#include "preview/preview_document.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {
using Line = std::vector<std::string>;

// Names the check that failed before the fuzzer keeps the input.
#define check(ok) \
    if (!(ok)) { \
        std::fprintf(stderr, "failed at line %d: %s\n", __LINE__, #ok); \
        std::abort(); \
    }

bool crLfAt(const std::string& t, size_t i)
{
    return i + 1 < t.size() && t[i] == '\r' && t[i + 1] == '\n';
}

// The lines and fields of a table text, read a character at a time: lines
// end at CR LF, fields at the separator (never one that runs into the line
// break); a field beginning with '"' runs to the next '"' that is not
// doubled, line breaks and separators included, and is taken literally after it.
std::vector<Line> read(const std::string& t, const std::string& sep)
{
    std::vector<Line> lines;
    if (t.empty())
        return lines;
    Line line;
    std::string field;
    size_t i = 0;
    bool fieldStart = true;
    for (;;) {
        if (fieldStart && i < t.size() && t[i] == '"') {
            for (++i; i < t.size(); ++i) {
                if (t[i] == '"' && !(i + 1 < t.size() && t[i + 1] == '"'))
                    break;
                field += t[i];
                if (t[i] == '"')
                    ++i;
            }
            ++i;
        }
        fieldStart = false;
        if (i >= t.size()) {
            line.push_back(field);
            lines.push_back(line);
            return lines;
        }
        if (crLfAt(t, i)) {
            line.push_back(field);
            lines.push_back(line);
            line.clear(), field.clear();
            i += 2, fieldStart = true;
            continue;
        }
        bool separator = !sep.empty() && t.compare(i, sep.size(), sep) == 0;
        for (size_t k = i; separator && k < i + sep.size(); ++k)
            separator = !crLfAt(t, k);
        if (separator) {
            line.push_back(field);
            field.clear();
            i += sep.size(), fieldStart = true;
            continue;
        }
        field += t[i++];
    }
}

// A value as an XML reader gives it back: characters XML cannot hold are
// gone (they were replaced by U+FFFD, which is dropped on both sides), and
// line ends are LF.
QString comparable(QString s)
{
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString kept;
    for (const QChar c : s)
        if (c != QChar(0xFFFD) && c != QChar(0xFFFE) && c != QChar(0xFFFF)
            && (c >= QChar(0x20) || c == QLatin1Char('\t') || c == QLatin1Char('\n')))
            kept += c;
    return kept;
}

class Sink : public XmlSink {
public:
    void clear() override { xml.clear(); }
    void append(QByteArrayView utf8) override { xml += utf8; }
    QByteArray xml;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string sep = input.ConsumeRandomLengthString(4);
    const QString xmlTag = QString::fromStdString(input.ConsumeRandomLengthString(16));
    const QString rowTag = QString::fromStdString(input.ConsumeRandomLengthString(16));
    const bool header = input.ConsumeBool(), rowTags = input.ConsumeBool();
    const std::string text = input.ConsumeRemainingBytesAsString();
    // The separator is typed into a box: what reaches the conversion is its UTF-8.
    const QByteArray separator = QString::fromStdString(sep).toUtf8();

    Sink sink;
    PreviewDocument document;  // keeps rows by what they measure, not their text
    DocumentSink documentSink(document);
    for (XmlSink* into : {static_cast<XmlSink*>(&sink), static_cast<XmlSink*>(&documentSink)}) {
        int failures = 0;
        StepTrap trap(QStringLiteral("fuzz"), [&](const QString&, const QString&, int) { ++failures; });
        ConvertToXml(QByteArray::fromStdString(text),
                     {[&] { return QString::fromUtf8(separator); }, [&] { return xmlTag; },
                      [&] { return rowTag; }, [&] { return header; }, [&] { return rowTags; }},
                     *into, {[](double) {}, [] {}, [](bool) {}}, trap, ConversionSteps::applyChanges);
        check(failures == (text.empty() ? 1 : 0));
    }
    documentSink.push();
    check(document.toUtf8() == sink.xml);
    check(document.lineCount() == sink.xml.count('\n') + 1);
    check(document.utf16Size() == QString::fromUtf8(sink.xml).size());

    std::vector<Line> lines = read(text, separator.toStdString());
    const size_t names = lines.empty() ? 0 : lines.front().size();
    if (header && !lines.empty())
        lines.erase(lines.begin());

    // libxml2 as the reader: it holds names to the fifth edition of XML 1.0.
    const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(sink.xml.constData(), int(sink.xml.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE),
        xmlFreeDoc);
    check(doc != nullptr);
    xmlNodePtr node = xmlFirstElementChild(xmlDocGetRootElement(doc.get()));
    const auto take = [&] {
        check(node != nullptr);
        xmlNodePtr taken = node;
        node = xmlNextElementSibling(node);
        return taken;
    };
    for (const Line& line : lines) {
        xmlNodePtr row = rowTags ? take() : nullptr;
        xmlNodePtr nextRow = node;
        if (row)
            node = xmlFirstElementChild(row);
        for (size_t k = 0; k < names; ++k) {
            xmlChar* content = xmlNodeGetContent(take());
            const QString value = QString::fromUtf8(reinterpret_cast<const char*>(content));
            xmlFree(content);
            const QString expected = k < line.size() ? QString::fromStdString(line[k]) : QString();
            check(comparable(value) == comparable(expected));
        }
        if (row) {
            check(node == nullptr);
            node = nextRow;
        }
    }
    check(node == nullptr);
    return 0;
}
