#include "convert/convert_to_xml.h"

#include "convert/line_reader.h"
#include "convert/pending_xml.h"
#include "convert/raw_field.h"
#include "convert/xml_name.h"

#include <limits>
#include <optional>
#include <vector>

QString IndentSpaces(qint16 count)
{
    return count < 1 ? QString() : QString(count, QLatin1Char(' '));
}

const ConversionSteps ConversionSteps::tablePageNext = {
    .clearLists = {162, 168},
    .indentation = 170,
    .readSeparator = 172, .readXmlTag = 174, .readRowTag = 176,
    .busyPointer = 178,
    .clearPending = 180, .clearPreview = 182,
    .clearListsAgain = {184, 198},
    .splitLines = 200,
    .headerTest = 202, .headerLine = 204, .headerNames = 206, .headerDataLines = 208,
    .plainTest = 210, .plainFirstLine = 212, .plainNameLoop = 214, .plainYield = 216,
    .plainNameAdded = {218, 220}, .plainLoopEnd = 222,
    .rootStart = 224,
    .lineLoop = 226, .lineYield = 228, .progress = 230,
    .splitTest = 232, .splitValues = 234,
    .padTest = 236, .padLoop = 238, .padYield = 240, .padValueAdded = {242, 244},
    .padLoopEnd = 246,
    .rowStartTest = 248, .rowStart = 250,
    .fieldLoop = 252, .fieldYield = 254, .fieldIndent = 256, .fieldElement = 258,
    .fieldLoopEnd = 260,
    .rowEndTest = 262, .rowEnd = 264,
    .writeRow = 266, .clearPendingRow = 268, .nextLine = 270,
    .rootEnd = 272, .writeRootEnd = 274, .clearPendingEnd = 276,
    .progressZero = 278, .defaultPointer = 280,
};

const ConversionSteps ConversionSteps::applyChanges = {
    .clearLists = {100, 106},
    .indentation = 108,
    .readSeparator = 110, .readXmlTag = 112, .readRowTag = 114,
    .busyPointer = 116,
    .clearPending = 118, .clearPreview = 120,
    .clearListsAgain = {122, 136},
    .splitLines = 138,
    .headerTest = 140, .headerLine = 142, .headerNames = 144, .headerDataLines = 146,
    .plainTest = 148, .plainFirstLine = 150, .plainNameLoop = 152, .plainYield = 154,
    .plainNameAdded = {156, 158}, .plainLoopEnd = 160,
    .rootStart = 162,
    .lineLoop = 164, .lineYield = 166, .progress = 168,
    .splitTest = 170, .splitValues = 172,
    .padTest = 174, .padLoop = 176, .padYield = 178, .padValueAdded = {180, 182},
    .padLoopEnd = 184,
    .rowStartTest = 186, .rowStart = 188,
    .fieldLoop = 190, .fieldYield = 192, .fieldIndent = 194, .fieldElement = 196,
    .fieldLoopEnd = 198,
    .rowEndTest = 200, .rowEnd = 202,
    .writeRow = 204, .clearPendingRow = 206, .nextLine = 208,
    .rootEnd = 210, .writeRootEnd = 212, .clearPendingEnd = 214,
    .progressZero = 216, .defaultPointer = 218,
};

namespace {
constexpr qsizetype allFields = std::numeric_limits<qsizetype>::max();

// The element texts of one field name, made once per conversion.
struct FieldTags {
    QByteArray open;   // "<" + name + ">"
    QByteArray close;  // "</" + name + ">" + CR LF
};

class Conversion {
public:
    Conversion(const QByteArray& storedText, const XmlOptionReaders& options, XmlSink& sink,
               const ConversionHooks& hooks, StepTrap& trap, const ConversionSteps& steps)
        : text_(storedText), options_(options), sink_(sink), hooks_(hooks), trap_(trap),
          steps_(steps)
    {
    }

    void run()
    {
        prepare();
        nameFields();
        writeRows();
        finish();
    }

private:
    void prepare();
    void nameFields();
    void writeRows();
    void writeFields();
    void finish();

    QByteArrayView firstLine() const;
    void addName(QByteArrayView name);
    const QByteArray& indentText();

    const QByteArray& text_;
    const XmlOptionReaders& options_;
    XmlSink& sink_;
    const ConversionHooks& hooks_;
    StepTrap& trap_;
    const ConversionSteps& steps_;

    QByteArray separator_, xmlTag_, rowTag_;
    qint16 indentation_ = 0;
    qint16 indentTextFor_ = 0;
    QByteArray indentText_;
    LineReader lines_;
    qint64 dataLines_ = 0;
    std::vector<FieldTags> names_;
    std::vector<RawField> values_;
    PendingXml pending_;
};

void Conversion::prepare()
{
    const ConversionSteps& s = steps_;
    trap_.step(s.indentation, [&] { indentation_ = 0; });
    trap_.step(s.readSeparator, [&] { separator_ = options_.separator().toUtf8(); });
    trap_.step(s.readXmlTag, [&] { xmlTag_ = XmlName(options_.xmlTag().toUtf8()); });
    trap_.step(s.readRowTag, [&] { rowTag_ = XmlName(options_.rowTag().toUtf8()); });
    trap_.step(s.busyPointer, [&] { hooks_.busyPointer(true); });
    trap_.step(s.clearPending, [&] { pending_.clear(); });
    trap_.step(s.clearPreview, [&] { sink_.clear(); });
    trap_.step(s.splitLines, [&] {
        lines_ = LineReader(text_, separator_, hooks_.yield);
        dataLines_ = lines_.remaining();
    });
}

QByteArrayView Conversion::firstLine() const
{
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
    const ConversionSteps& s = steps_;
    if (trap_.test(s.headerTest, [&] { return options_.headerRow(); })) {
        std::optional<QByteArrayView> header;
        trap_.step(s.headerLine, [&] {
            header = firstLine();
            lines_.next();  // the data lines are the ones after it
        });
        trap_.step(s.headerNames, [&] {
            if (!header)
                return;
            std::vector<RawField> fields;
            splitFields(*header, separator_, lines_.mayHoldQuotes(), allFields, fields);
            for (const RawField& field : fields)
                addName(field.value());
        });
        trap_.step(s.headerDataLines, [&] { dataLines_ = lines_.remaining(); });
    }
    if (trap_.test(s.plainTest, [&] { return !options_.headerRow(); })) {
        qsizetype fieldCount = 0;
        trap_.step(s.plainFirstLine, [&] {
            const QByteArrayView line = firstLine();
            std::vector<RawField> fields;
            splitFields(line, separator_, lines_.mayHoldQuotes(), allFields, fields);
            fieldCount = qsizetype(fields.size());
        });
        const qsizetype count = trap_.count(s.plainNameLoop, [&] { return fieldCount; });
        for (qsizetype k = 1; k <= count; ++k) {
            trap_.step(s.plainYield, [&] { hooks_.yield(); });
            trap_.step(s.plainNameAdded[0],
                       [&] { addName("header" + QByteArray::number(k)); });
        }
    }
}

void Conversion::writeRows()
{
    const ConversionSteps& s = steps_;
    trap_.step(s.rootStart, [&] {
        pending_.clear();
        pending_.put("<");
        pending_.put(xmlTag_);
        pending_.put(">\r\n");
    });
    const qint64 n = trap_.count(s.lineLoop, [&] { return dataLines_; });
    for (qint64 i = 0; i < n; ++i) {
        trap_.step(s.lineYield, [&] { hooks_.yield(); });
        trap_.step(s.progress, [&] { hooks_.progress(double(i + 1) / double(n) * 100.0); });
        trap_.step(s.splitValues, [&] {
            values_.clear();
            splitFields(lines_.next(), separator_, lines_.mayHoldQuotes(),
                        qsizetype(names_.size()), values_);
        });
        if (trap_.test(s.padTest, [&] { return values_.size() < names_.size(); })) {
            const qsizetype missing = trap_.count(
                s.padLoop, [&] { return qsizetype(names_.size()) - qsizetype(values_.size()); });
            for (qsizetype k = 0; k < missing; ++k) {
                trap_.step(s.padYield, [&] { hooks_.yield(); });
                trap_.step(s.padValueAdded[0], [&] { values_.emplace_back(); });
            }
        }
        if (trap_.test(s.rowStartTest, [&] { return options_.useRowTags(); }))
            trap_.step(s.rowStart, [&] {
                pending_.put(" <");
                pending_.put(rowTag_);
                pending_.put(">\r\n");
            });
        writeFields();
        if (trap_.test(s.rowEndTest, [&] { return options_.useRowTags(); }))
            trap_.step(s.rowEnd, [&] {
                pending_.put(" </");
                pending_.put(rowTag_);
                pending_.put(">\r\n");
            });
        trap_.step(s.writeRow, [&] { sink_.append(pending_.text()); });
        trap_.step(s.clearPendingRow, [&] { pending_.clear(); });
    }
}

void Conversion::writeFields()
{
    const ConversionSteps& s = steps_;
    const qsizetype count = trap_.count(s.fieldLoop, [&] { return qsizetype(names_.size()); });
    for (qsizetype k = 0; k < count; ++k) {
        trap_.step(s.fieldYield, [&] { hooks_.yield(); });
        trap_.step(s.fieldIndent, [&] { indentation_ = options_.useRowTags() ? 2 : 1; });
        trap_.step(s.fieldElement, [&] {
            const FieldTags& tags = names_[size_t(k)];
            pending_.put(indentText());
            pending_.put(tags.open);
            if (size_t(k) < values_.size())
                pending_.putValue(values_[size_t(k)]);
            pending_.put(tags.close);
        });
    }
}

void Conversion::finish()
{
    const ConversionSteps& s = steps_;
    trap_.step(s.rootEnd, [&] {
        pending_.put("</");
        pending_.put(xmlTag_);
        pending_.put(">");
    });
    trap_.step(s.writeRootEnd, [&] { sink_.append(pending_.text()); });
    trap_.step(s.clearPendingEnd, [&] { pending_.clear(); });
    trap_.step(s.progressZero, [&] { hooks_.progress(0); });
    trap_.step(s.defaultPointer, [&] { hooks_.busyPointer(false); });
}

// IndentSpaces makes every indentation; it is only called again when the
// indentation changes.
const QByteArray& Conversion::indentText()
{
    if (indentation_ != indentTextFor_) {
        indentText_ = IndentSpaces(indentation_).toUtf8();
        indentTextFor_ = indentation_;
    }
    return indentText_;
}
}  // namespace

void ConvertToXml(const QByteArray& storedText, const XmlOptionReaders& options, XmlSink& sink,
                  const ConversionHooks& hooks, StepTrap& trap, const ConversionSteps& steps)
{
    Conversion(storedText, options, sink, hooks, trap, steps).run();
}
