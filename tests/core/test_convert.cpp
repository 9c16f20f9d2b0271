/*
 * Tests the conversion of separated text to XML through Harness, which plays the caller: it
 * supplies each option through a reader, is the sink that collects the appended XML, and records
 * progress, yields, busy pointer changes and trap reports. Most cases run ConvertToXml on a small
 * text and compare the whole output along with those records; others test IndentSpaces, XmlName,
 * the escaping of raw fields against random following bytes, and XmlRows remaking rows that were
 * measured wrong. Hooks that throw check that failures are reported under the caller's step
 * numbers while the conversion goes on, and that ProgramEnded passes through.
 */
#include "convert/convert_to_xml.h"
#include "convert/measured_lines_builder.h"
#include "convert/xml_name.h"
#include "convert/xml_escape.h"
#include "convert/xml_rows.h"

#include <QRandomGenerator>
#include <QTest>
#include <QXmlStreamReader>

#include <stdexcept>

namespace {
// One trap report, kept with the step number the conversion passed.
struct Report {
    QString description;
    int step;
};

// Lines joined by CR LF, none after the last.
QString crLf(const QStringList& lines)
{
    // Expected outputs are built this way because the conversion ends its last line, the root end
    // tag, without CR LF.
    return lines.join(QStringLiteral("\r\n"));
}

// One conversion with options that a test may change while it runs, and a
// record of everything the conversion handed to its caller.
class Harness : public XmlSink {
public:
    // Read through the readers convertBytes builds, at each read, so a hook may change an option
    // during a conversion.
    QString separator = QStringLiteral(",");
    QString xmlTag = QStringLiteral("XML");
    QString rowTag = QStringLiteral("row");
    bool headerRow = true;
    bool useRowTags = true;
    // Called with the running count of yields or appends, so a test can act on one chosen call.
    std::function<void(int call)> onYield;      // may throw
    std::function<void(int call)> onAppend;     // may throw
    std::function<void()> onProgress;           // may throw
    std::function<void()> onBusyPointer;        // may throw
    std::function<void()> onUseRowTags;         // may throw

    // Emptied by clear(); a value set beforehand shows whether the conversion clears the sink
    // first.
    QString output;
    QStringList appends;
    int clears = 0;
    int appendCalls = 0;
    int yields = 0;
    // How often each text option was read; the worked example expects one read of each per
    // conversion.
    int separatorReads = 0, xmlTagReads = 0, rowTagReads = 0;
    QList<double> progress;
    QList<bool> busy;
    QList<Report> reports;

    QString convert(const QString& text,
                    const ConversionSteps& steps = ConversionSteps::tablePageNext)
    {
        return convertBytes(text.toUtf8(), steps);
    }

    // Text as it stands in bytes, which need not be UTF-8.
    QString convertBytes(const QByteArray& text,
                    const ConversionSteps& steps = ConversionSteps::tablePageNext)
    {
        XmlOptionReaders options;
        options.separator = [this] { ++separatorReads; return separator; };
        options.xmlTag = [this] { ++xmlTagReads; return xmlTag; };
        options.rowTag = [this] { ++rowTagReads; return rowTag; };
        options.headerRow = [this] { return headerRow; };
        // The flag reader runs onUseRowTags first, so a test can make reading the flag itself
        // fail.
        options.useRowTags = [this] {
            if (onUseRowTags)
                onUseRowTags();
            return useRowTags;
        };
        ConversionHooks hooks;
        hooks.progress = [this](double percent) {
            progress << percent;
            if (onProgress)
                onProgress();
        };
        hooks.yield = [this] {
            // Counted before onYield, so the first yield reaches it as call 1.
            ++yields;
            if (onYield)
                onYield(yields);
        };
        hooks.busyPointer = [this](bool on) {
            busy << on;
            if (onBusyPointer)
                onBusyPointer();
        };
        // Reports are only recorded, with their step, so a test can compare the steps in order.
        StepTrap trap(QStringLiteral("in Tessaline11/7/2013.Form9.PushButton1_Click "),
                      [this](const QString& d, const QString&, int step) {
                          reports.append({d, step});
                      });
        // The harness itself is the sink, so output holds exactly what was appended after the last
        // clear.
        ConvertToXml(text, options, *this, hooks, trap, steps);
        return output;
    }

    QList<int> reportedSteps() const
    {
        QList<int> steps;
        for (const Report& r : reports)
            steps << r.step;
        return steps;
    }

    void clear() override
    {
        ++clears;
        output.clear();
    }
    void append(QByteArrayView utf8) override
    {
        ++appendCalls;
        if (onAppend)
            onAppend(appendCalls);
        // Each piece is kept apart as well, so a test can check how the output was split into
        // appends.
        const QString text = QString::fromUtf8(utf8);
        appends << text;
        output += text;
    }
};

// A header and two records, with no CR LF after the last; its expected XML follows.
const QString workedExample = QStringLiteral("id,name\r\n1,apple\r\n2,pear");

const QString workedExampleXml = crLf({"<XML>", " <row>", "  <id>1</id>", "  <name>apple</name>",
                                       " </row>", " <row>", "  <id>2</id>", "  <name>pear</name>",
                                       " </row>", "</XML>"});

// The XML of one row of the worked example's fields.
QStringList row(const QString& id, const QString& name)
{
    // Fields are indented two spaces and row tags one, as under the default options.
    return {" <row>", "  <id>" + id + "</id>", "  <name>" + name + "</name>", " </row>"};
}

QString rows(const QList<QStringList>& rowLines)
{
    QStringList lines{"<XML>"};
    for (const QStringList& r : rowLines)
        lines << r;
    lines << "</XML>";
    return crLf(lines);
}

void fail()
{
    // Hooks throw this to show that a failing hook is reported with this text as its description.
    throw std::runtime_error("hook failed");
}
}

class TestConvert : public QObject {
    Q_OBJECT
private slots:
    void indentSpaces()
    {
        // Zero and negative counts both give an empty string.
        QCOMPARE(IndentSpaces(2), QStringLiteral("  "));
        QCOMPARE(IndentSpaces(1), QStringLiteral(" "));
        QVERIFY(IndentSpaces(0).isEmpty());
        QVERIFY(IndentSpaces(-3).isEmpty());
    }

    void workedExampleUnderEachOptionSetting()
    {
        Harness plain;
        QCOMPARE(plain.convert(workedExample), workedExampleXml);
        // The root start tag comes with the first row; then one append per row.
        QCOMPARE(plain.appends,
                 QStringList({crLf(QStringList{"<XML>"} + row("1", "apple")) + "\r\n",
                              crLf(row("2", "pear")) + "\r\n", "</XML>"}));
        QCOMPARE(plain.clears, 1);
        // Each text option is read once for the whole conversion, not once per row.
        QCOMPARE(plain.separatorReads, 1);
        QCOMPARE(plain.xmlTagReads, 1);
        QCOMPARE(plain.rowTagReads, 1);
        QVERIFY(plain.reports.isEmpty());

        Harness noRowTags;
        noRowTags.useRowTags = false;
        // Without row tags each field sits one level under the root.
        QCOMPARE(noRowTags.convert(workedExample),
                 crLf({"<XML>", " <id>1</id>", " <name>apple</name>", " <id>2</id>",
                       " <name>pear</name>", "</XML>"}));

        Harness noHeader;
        noHeader.headerRow = false;
        // The first line becomes a record too, and fields are named header1, header2 by position.
        QCOMPARE(noHeader.convert(workedExample),
                 crLf({"<XML>", " <row>", "  <header1>id</header1>", "  <header2>name</header2>",
                       " </row>", " <row>", "  <header1>1</header1>", "  <header2>apple</header2>",
                       " </row>", " <row>", "  <header1>2</header1>", "  <header2>pear</header2>",
                       " </row>", "</XML>"}));
        QVERIFY(noHeader.reports.isEmpty());

        // A preview that held text before is emptied first.
        Harness again;
        again.output = QStringLiteral("edited by the user");
        QCOMPARE(again.convert(workedExample), workedExampleXml);
    }

    void valuesAreMatchedToFieldNames()
    {
        // Short lines are padded, long lines lose what goes past the last name,
        // a line like the header is an ordinary record, and a line without the
        // separator (or an empty one) is one value.
        Harness h;
        // Traced: "1" pads name; "2,pear,extra,more" keeps two values; "3,a," drops its empty
        // third; "4" pads; the final CR LF leaves an empty line, a record of two empty values.
        QCOMPARE(h.convert("id,name\r\n1\r\n2,pear,extra,more\r\nid,name\r\n3,a,\r\n4\r\n"),
                 rows({row("1", ""), row("2", "pear"), row("id", "name"), row("3", "a"),
                       row("4", ""), row("", "")}));

        // A separator of several characters is one whole, case-sensitive string.
        Harness multi;
        multi.separator = QStringLiteral("Ab");
        // "1AbapplesAB" splits only at "Ab", and "2abpearAbA" only at its one exact "Ab", giving
        // "2abpear" and "A".
        QCOMPARE(multi.convert("idAbname\r\n1AbapplesAB\r\n2abpearAbA"),
                 rows({row("1", "applesAB"), row("2abpear", "A")}));

        // Without the header row the first line decides the names; later lines
        // with more fields lose their extra values.
        Harness noHeader;
        noHeader.headerRow = false;
        noHeader.useRowTags = false;
        // With the default comma, each whole line is one value and the first line gives a single
        // name, header1.
        QCOMPARE(noHeader.convert("a;b\r\nc;d;e"),
                 crLf({"<XML>", " <header1>a;b</header1>", " <header1>c;d;e</header1>", "</XML>"}));
        noHeader.separator = QStringLiteral(";");
        // Same harness, separator changed between runs: the first line now gives two names, so d
        // is kept and e dropped.
        QCOMPARE(noHeader.convert("a;b\r\nc;d;e"),
                 crLf({"<XML>", " <header1>a</header1>", " <header2>b</header2>",
                       " <header1>c</header1>", " <header2>d</header2>", "</XML>"}));

        // An empty separator splits nothing.
        Harness unsplit;
        unsplit.separator.clear();
        unsplit.useRowTags = false;
        // The unsplit header is one name, its comma turned into an underscore.
        QCOMPARE(unsplit.convert("id,name\r\n1,apple"),
                 crLf({"<XML>", " <id_name>1,apple</id_name>", "</XML>"}));

        // A lone CR or LF is part of a line.
        Harness lone;
        // Only CR LF ends a line: the CR after 1, the LF inside a and b, and the CR just before
        // the CR LF stay in the values.
        QCOMPARE(lone.convert("id,name\r\n1\r,a\nb\r\r\n2,c"),
                 rows({row("1\r", "a\nb\r"), row("2", "c")}));
    }

    void emptyTextAndTextWithoutRecords()
    {
        struct Case {
            bool headerRow;
            const ConversionSteps* steps;
            int step;
        };
        // The reported step depends on the step set and on the header setting; each case expects
        // exactly one report.
        const Case cases[] = {{true, &ConversionSteps::tablePageNext, 204},
                              {true, &ConversionSteps::applyChanges, 142},
                              {false, &ConversionSteps::tablePageNext, 212},
                              {false, &ConversionSteps::applyChanges, 150}};
        for (const Case& c : cases) {
            Harness h;
            h.headerRow = c.headerRow;
            // Empty text still gives the root element, written in a single append, and one report.
            QCOMPARE(h.convert(QString(), *c.steps), QStringLiteral("<XML>\r\n</XML>"));
            QCOMPARE(h.reportedSteps(), QList<int>{c.step});
            QVERIFY(!h.reports[0].description.isEmpty());
            QCOMPARE(h.appends.size(), 1);
            // With no record there is no progress share, only the closing 0; the busy pointer
            // still goes on and off.
            QCOMPARE(h.progress, QList<double>{0});
            QCOMPARE(h.busy, QList<bool>({true, false}));
        }

        Harness headerOnly;
        // A header with no record gives the same empty root but no report, unlike empty text.
        QCOMPARE(headerOnly.convert("id,name"), QStringLiteral("<XML>\r\n</XML>"));
        QVERIFY(headerOnly.reports.isEmpty());

        // A text ending in CR LF has an empty last line, which is a record.
        Harness trailing;
        QCOMPARE(trailing.convert("id,name\r\n"), rows({row("", "")}));
    }

    void everyNameIsMadeAnXmlName()
    {
        const QString naive = QString::fromUtf8("na\xC3\xAFve");
        // Each raw name and the XML name it must become: characters not allowed are replaced by
        // underscores, a start that is not allowed gets a leading underscore, and the empty name
        // becomes a lone underscore.
        const QList<QPair<QByteArray, QByteArray>> names = {
            {"unit price", "unit_price"}, {"2nd", "_2nd"}, {"a<b", "a_b"}, {"x&y", "x_y"},
            {"a:b", "a_b"}, {" lead", "_lead"}, {"", "_"}, {"-x", "_-x"}, {".5", "_.5"},
            {"\xC2\xB7" "dot", "_\xC2\xB7" "dot"}, {"a\xCC\x81", "a\xCC\x81"},
            {"\xE2\x80\xBF" "x", "_\xE2\x80\xBF" "x"}, {"x\xE2\x80\x8Dy", "x\xE2\x80\x8Dy"},
            {"\xF3\xB0\x80\x80", "_"}, {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
            {"a\xEF\xBF\xBE" "b", "a_b"}, {"a\xC3(b", "a__b"}, {"\xED\xA0\x80", "___"},
            {"a\tb", "a_b"}, {"a b c", "a_b_c"}};
        for (const auto& [raw, made] : names)
            QCOMPARE(XmlName(raw), made);
        // Names that are XML names already stay byte for byte as they were.
        for (const QByteArray& ok : QList<QByteArray>{"row", "XML", "_x", "a-b.c_9", "Z", "header1",
                                    QByteArray("na\xC3\xAFve"), QByteArray("\xE6\x97\xA5\xE6\x9C\xAC")})
            QCOMPARE(XmlName(ok), ok);

        // The worked example with names and tags of each kind.
        Harness h;
        h.rowTag = "my row";
        h.xmlTag = "a&b";
        // Holds an empty name between " lead" and the last one, which becomes a lone underscore.
        const QString text = "unit price,2nd,a<b,x&y,a:b, lead,," + naive
                             + "\r\n1.50,2,3,4,5,6,7,8";
        const QString xml = h.convert(text);
        // Names that come out alike, as a<b and a:b both giving a_b, are written as they are, not
        // made unique.
        QCOMPARE(xml, crLf({"<a_b>", " <my_row>", "  <unit_price>1.50</unit_price>",
                            "  <_2nd>2</_2nd>", "  <a_b>3</a_b>", "  <x_y>4</x_y>", "  <a_b>5</a_b>",
                            "  <_lead>6</_lead>", "  <_>7</_>", "  <" + naive + ">8</" + naive + ">",
                            " </my_row>", "</a_b>"}));
        QXmlStreamReader reader(xml);
        int elements = 0;
        // Root, row and eight fields make ten start elements; the reader must find no error.
        while (!reader.atEnd())
            elements += reader.readNext() == QXmlStreamReader::StartElement;
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(elements, 10);
        // The option texts themselves are read as typed.
        QCOMPARE(h.rowTag, QStringLiteral("my row"));

        // Empty tags, and the default names of a text without a header row.
        Harness plain;
        plain.rowTag.clear();
        plain.xmlTag.clear();
        plain.headerRow = false;
        // Empty root and row tags become a lone underscore each.
        QCOMPARE(plain.convert("1,2"), crLf({"<_>", " <_>", "  <header1>1</header1>",
                                             "  <header2>2</header2>", " </_>", "</_>"}));
    }

    void valuesAreWellFormed()
    {
        Harness h;
        h.useRowTags = false;
        const QString pair = QString::fromUtf16(u"\U0001F600");
        // The second record's tab, lone CR and LF stay in its value; the third record's control
        // characters and U+FFFE, U+FFFF and U+FFFD each come out as one U+FFFD.
        const QString text = "v,w\r\na&b<c>d,tab\tcr\rlf\nend\r\n"
                             + QString(QChar(0)) + "\x01\x08\x0B\x0C\x0E\x1F," + QChar(0xFFFE)
                             + QChar(0xFFFF) + QChar(0xFFFD) + "\r\n";
        // Bytes that are not UTF-8: an encoded surrogate, a too long form, a
        // cut-off character.
        const QByteArray notUtf8 = "\xED\xA0\x80x\xC0\xAF,\xF0\x9F\x98\x80\xF0\x9F";
        const QString fffd(QChar(0xFFFD));
        // The bytes that are not UTF-8 follow the last CR LF and form a fourth record of two
        // values, split at the comma among them.
        QCOMPARE(h.convertBytes(text.toUtf8() + notUtf8),
                 crLf({"<XML>", " <v>a&amp;b&lt;c&gt;d</v>", " <w>tab\tcr\rlf\nend</w>",
                       " <v>" + fffd.repeated(7) + "</v>", " <w>" + fffd.repeated(3) + "</w>",
                       " <v>" + fffd.repeated(3) + "x" + fffd.repeated(2) + "</v>",
                       " <w>" + pair + fffd.repeated(2) + "</w>", "</XML>"}));

        // A character cut by a quote stays cut.
        Harness cut;
        cut.useRowTags = false;
        QCOMPARE(cut.convertBytes("v\r\n\"\xF0\x9F\"\"\x98\x80\""),
                 crLf({"<XML>", " <v>" + fffd.repeated(2) + "\"" + fffd.repeated(2) + "</v>",
                       "</XML>"}));

        // Whatever the values hold, an XML reader reads them back.
        const QStringList values = {"a & b", "<b>bold</b>", "1 > 0", "say \"hi\"", "x,y",
                                    "&amp;", "]]>", "\x07" "bell", QString(QChar(0xFFFF))};
        QString table = QStringLiteral("v");
        // Each value is quoted with inner quotes doubled, so commas, quotes and markup reach the
        // conversion whole.
        for (QString v : values)
            table += "\r\n\"" + v.replace("\"", "\"\"") + "\"";
        Harness flat;
        flat.useRowTags = false;
        QXmlStreamReader reader(flat.convert(table));
        QStringList readBack;
        while (reader.readNextStartElement()) {
            // Every start element other than v must be the root.
            if (reader.name() == QLatin1String("v"))
                readBack << reader.readElementText();
            else
                QCOMPARE(reader.name(), QLatin1String("XML"));
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QStringList expected = values;
        // The bell character and U+FFFF cannot stand in XML, so they are read back as U+FFFD.
        expected[7] = fffd + "bell";
        expected[8] = fffd;
        QCOMPARE(readBack, expected);
    }

    // Escaping looks at sixteen bytes at once where it may read that far:
    // what it writes and measures is what each character gives alone,
    // whatever the bytes after the value, and quoted as the reading quotes.
    void escapingManyBytesAtOnce()
    {
        const QByteArray fffd = "\xEF\xBF\xBD";
        const struct {
            QByteArray text, escaped;
        } pieces[] = {
            {"a", "a"}, {"0123456789 x", "0123456789 x"}, {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"},
            {"\"", "\""}, {"\t\r\n", "\t\r\n"}, {"\x01", fffd}, {"\x7F", "\x7F"}, {"\xC3\xA9", "\xC3\xA9"},
            {"\xE4\xB8\xAD", "\xE4\xB8\xAD"}, {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
            {"\xF3\xA0\x80\x81", "\xF3\xA0\x80\x81"},
            {"\xE0\xA0\x80", "\xE0\xA0\x80"}, {"\xE0\x9F\xBF", fffd.repeated(3)}, {"\xED\x9F\xBF", "\xED\x9F\xBF"},
            {"\xED\xA0\x80", fffd.repeated(3)}, {"\xEF\xBF\xBD", fffd}, {"\xEF\xBF\xBE", fffd},
            {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"}, {"\xF4\x90\x80\x80", fffd.repeated(4)},
            {"\xC0\xAF", fffd.repeated(2)}, {"\xF5", fffd}, {"\x80", fffd}, {"\xE4\xB8", fffd.repeated(2)}};
        // The pick is replaced by piece 0 whenever stray would come right after cut, so that pair
        // never occurs in that order.
        constexpr int cut = std::size(pieces) - 1, stray = cut - 1;  // never the one right after the other
        // A fixed seed, so every run builds the same 3000 texts.
        QRandomGenerator random(7);
        for (int round = 0; round < 3000; ++round) {
            QByteArray text, escaped;
            // Up to 23 pieces per text, possibly none.
            for (int n = random.bounded(24), last = -1; n > 0; --n) {
                int k = random.bounded(int(std::size(pieces)));
                k = last == cut && k == stray ? 0 : k;
                text += pieces[k].text;
                escaped += pieces[k].escaped;
                last = k;
            }
            // The same text as one quoted field, inner quotes doubled; both forms must escape to
            // the same bytes.
            QByteArray quoted = '"' + QByteArray(text).replace("\"", "\"\"") + '"';
            for (QByteArray* value : {&text, &quoted}) {
                const qsizetype size = value->size();
                // Up to 19 random bytes after the field, so reading sixteen bytes at a time meets
                // arbitrary data past its end.
                for (int k = random.bounded(20); k > 0; --k)
                    value->append(char(random.bounded(256)));
                // The view stops at the field's own size; the second value tells whether it is
                // quoted, the third is the end of the buffer with the extra bytes.
                const RawField field{QByteArrayView(*value).first(size), value == &quoted, value->constData() + value->size()};
                QByteArray written(escapedBytesAtMost(size), '\0');
                // WriteEscaped returns the end of what it wrote, which trims the buffer sized by
                // escapedBytesAtMost.
                written.resize(WriteEscaped(written.data(), field) - written.data());
                QCOMPARE(written, escaped);
                // The measure must match the expected bytes in size, line feeds and surplus.
                const TextSize measured = MeasureEscaped(field), expected = TextSize::of(escaped);
                QCOMPARE(measured.bytes, expected.bytes);
                QCOMPARE(measured.lineFeeds, expected.lineFeeds);
                QCOMPARE(measured.surplus, expected.surplus);
            }
        }
        // A character the closing quote cuts is read whole with what follows.
        const RawField across{"\"\xC3\"\xA9", true};
        QByteArray written(escapedBytesAtMost(across.text.size()), '\0');
        QCOMPARE(QByteArrayView(written.data(), WriteEscaped(written.data(), across)), "\xC3\xA9");
    }

    void quotedFieldsKeepSeparatorsQuotesAndLineBreaks()
    {
        Harness h;
        // The header names are first id and a,"b"; the records hold a quoted comma, doubled
        // quotes, a CR LF inside quotes, text after a closing quote, an empty value and a lone
        // quote, and a quote left open to the end of the text.
        const QString text = crLf({"\"first id\",\"a,\"\"b\"\"\"", "\"x,y\",2",
                                   "\"say \"\"hi\"\"\",\"two", "lines\"", "\"ab\"cd,e\"f",
                                   "\"\",\"\"\"\"", "7,\"open", "to the end,\r\n"});
        // The header a,"b" becomes a__b_: the comma and each quote become underscores.
        QCOMPARE(h.convert(text),
                 crLf({"<XML>", " <row>", "  <first_id>x,y</first_id>", "  <a__b_>2</a__b_>",
                       " </row>", " <row>", "  <first_id>say \"hi\"</first_id>",
                       "  <a__b_>two\r\nlines</a__b_>", " </row>", " <row>",
                       "  <first_id>abcd</first_id>", "  <a__b_>e\"f</a__b_>", " </row>",
                       " <row>", "  <first_id></first_id>", "  <a__b_>\"</a__b_>", " </row>",
                       " <row>", "  <first_id>7</first_id>",
                       "  <a__b_>open\r\nto the end,\r\n</a__b_>", " </row>", "</XML>"}));
        // Five records, each giving a progress step, plus the closing 0.
        QCOMPARE(h.progress.size(), 5 + 1);

        // Quotes work with any separator, and with none.
        Harness multi;
        multi.separator = QStringLiteral("::");
        multi.useRowTags = false;
        // The quoted value holds the two-character separator and a CR LF.
        QCOMPARE(multi.convert("a::b\r\n\"1::\r\n2\"::3"),
                 crLf({"<XML>", " <a>1::\r\n2</a>", " <b>3</b>", "</XML>"}));
        multi.separator.clear();
        // With no separator the closing quote only ends the quoting; x,y is added to the same
        // value.
        QCOMPARE(multi.convert("a\r\n\"1,\r\n2\"x,y"),
                 crLf({"<XML>", " <a>1,\r\n2x,y</a>", "</XML>"}));
    }

    void progressYieldsAndPointer()
    {
        Harness h;
        h.convert("id\r\n1\r\n2\r\n3\r\n4");
        // Each record adds its share of the four records, and progress goes back to 0 at the end.
        QCOMPARE(h.progress, QList<double>({25, 50, 75, 100, 0}));
        QCOMPARE(h.busy, QList<bool>({true, false}));

        Harness third;
        third.convert("id\r\n1\r\n2\r\n3");
        QCOMPARE(third.progress.size(), 4);
        // Shares of three records are not exact, so the first is compared loosely; the third is
        // exactly 100.
        QVERIFY(qFuzzyCompare(third.progress[0], 100.0 / 3));
        QCOMPARE(third.progress[2], 100.0);

        // One yield per default name, per line, per padded value and per field.
        Harness yields;
        yields.headerRow = false;
        yields.convert("a,b,c\r\n1\r\n1,2,3,4");
        // Traced: 3 default names; a,b,c is 1 line and 3 fields; 1 is 1 line, 2 padded values and
        // 3 fields; 1,2,3,4 is 1 line and 3 fields, the fourth value dropped.
        QCOMPARE(yields.yields, 3 + (1 + 3) + (1 + 2 + 3) + (1 + 3));

        // Counting the lines of a long text yields too, before any row.
        Harness counting;
        counting.convert(QStringLiteral("id") + QStringLiteral("\r\n7").repeated(4000));
        // Counting happens before the 4000 records are converted, so the total exceeds the two
        // yields each record gives.
        QVERIFY2(counting.yields > 2 * 4000, qPrintable(QString::number(counting.yields)));
    }

    void useRowTagsIsReadAtEveryRowTagAndField()
    {
        Harness h;
        // Switched off while the first record's second field waits on a yield
        // (yields: line, field, field).
        h.onYield = [&h](int call) {
            // Yield 3 comes before record 1's second field and yield 8 before record 3's first:
            // record 1 opens a row but writes name without row indentation, and record 3 has no
            // opening tag yet indents its fields and closes a row, so the flag is read at each tag
            // and field.
            if (call == 3)
                h.useRowTags = false;
            if (call == 8)
                h.useRowTags = true;
        };
        QCOMPARE(h.convert("id,name\r\n1,apple\r\n2,pear\r\n3,plum"),
                 crLf({"<XML>", " <row>", "  <id>1</id>", " <name>apple</name>", " <id>2</id>",
                       " <name>pear</name>", "  <id>3</id>", "  <name>plum</name>", " </row>",
                       "</XML>"}));
    }

    void failuresAreReportedUnderTheCallersNumbers()
    {
        struct Case {
            const ConversionSteps* steps;
            QList<int> expected;
        };
        const Case cases[] = {
            {&ConversionSteps::tablePageNext,
             {178, 216, 216, 228, 230, 254, 254, 228, 230, 240, 254, 254, 278, 280}},
            {&ConversionSteps::applyChanges,
             {116, 154, 154, 166, 168, 192, 192, 166, 168, 178, 192, 192, 216, 218}}};
        for (const Case& c : cases) {
            Harness h;
            h.headerRow = false;
            // Every yield, progress and busy pointer hook fails.
            h.onYield = [](int) { fail(); };
            h.onProgress = fail;
            h.onBusyPointer = fail;
            // Every failing hook is reported and the conversion goes on unchanged.
            QCOMPARE(h.convert("a,b\r\nc", *c.steps),
                     crLf({"<XML>", " <row>", "  <header1>a</header1>", "  <header2>b</header2>",
                           " </row>", " <row>", "  <header1>c</header1>", "  <header2></header2>",
                           " </row>", "</XML>"}));
            // Each failure is reported with the step it happened in; the applyChanges numbers are
            // those of tablePageNext less 62.
            QCOMPARE(h.reportedSteps(), c.expected);
            QCOMPARE(h.reports[0].description, QStringLiteral("hook failed"));
        }

        // A row that cannot be written is lost; the rest still arrives.
        Harness sink;
        // The first append holds the root tag and row 1, so the second append, row 2, is the one
        // that fails.
        sink.onAppend = [](int call) {
            if (call == 2)
                fail();
        };
        QCOMPARE(sink.convert(workedExample + "\r\n3,plum"),
                 rows({row("1", "apple"), row("3", "plum")}));
        QCOMPARE(sink.reportedSteps(), QList<int>{266});

        // A failing test of the row-tag flag writes the tag; a failing
        // indentation step keeps the indentation it had (0 at the start).
        Harness flag;
        flag.onUseRowTags = fail;
        // The flag failing counts as on, so the row tags are written; the field loses its
        // indentation.
        QCOMPARE(flag.convert("id\r\n1", ConversionSteps::applyChanges),
                 crLf({"<XML>", " <row>", "<id>1</id>", " </row>", "</XML>"}));
        QCOMPARE(flag.reportedSteps(), QList<int>({186, 194, 200}));
    }

    void aClosedProgramPassesStraightThrough()
    {
        Harness h;
        h.onYield = [](int call) {
            // Thrown on the second yield, before any append: ProgramEnded is not reported and
            // nothing is written.
            if (call == 2)
                throw ProgramEnded();
        };
        bool ended = false;
        try {
            h.convert(workedExample);
        } catch (const ProgramEnded&) {
            ended = true;
        }
        QVERIFY(ended);
        QVERIFY(h.reports.isEmpty());
        QVERIFY(h.appends.isEmpty());
    }

    void applyChangesHasNoLineLimit()
    {
        // 40000 records, more than a signed 16-bit count can hold.
        const int count = 40000;
        QString text = QStringLiteral("k,v");
        for (int i = 0; i < count; ++i)
            text += "\r\n" + QString::number(i) + ",x";
        Harness h;
        h.useRowTags = false;
        const QString xml = h.convert(text, ConversionSteps::applyChanges);
        QVERIFY(h.reports.isEmpty());
        QCOMPARE(xml.count(QStringLiteral(" <v>x</v>\r\n")), count);
        QVERIFY(xml.endsWith(" <k>39999</k>\r\n <v>x</v>\r\n</XML>"));
        // One append per row plus one for the root end tag.
        QCOMPARE(h.appends.size(), count + 1);
        QCOMPARE(h.progress.size(), count + 1);
        // Entry 32767 is the 32768th record's share: 32768 of 40000, 81.92.
        QCOMPARE(h.progress[32767], 32768.0 / count * 100);
        QCOMPARE(h.progress[count - 1], 100.0);
    }

    // Rows that make other than the conversion measured are made again from
    // the text alone, told once, and never come out shorter than measured.
    void rowsMadeOtherThanMeasuredComeFromTheText()
    {
        const QByteArray text = "id,name\r\n1,apple\r\n2,pear";
        const QByteArray xml = " <row>\r\n  <id>1</id>\r\n  <name>apple</name>\r\n </row>\r\n"
                               " <row>\r\n  <id>2</id>\r\n  <name>pear</name>\r\n </row>\r\n";
        MeasuredLinesBuilder wrong;
        // The header ends at byte 9; 20 bytes reach into the second record.
        wrong.begin(text.first(9));
        wrong.add(text.first(20), 2, {});  // the first line said to end two bytes late
        const XmlRows rows(text, ",", false, {{"<id>", "</id>\r\n"}, {"<name>", "</name>\r\n"}}, "row",
                           wrong.finish(text));
        // The first write must warn once; failOnWarning after it makes any later warning fail the
        // test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("bytes of rows made where"));
        const struct {
            qint64 bytes;
            QByteArray made;
        } cases[] = {{xml.size(), xml}, {xml.size() + 3, xml + "   "}, {xml.size() - 3, xml}};
        for (const auto& c : cases) {
            PendingXml out;
            out.put("before");
            rows.write(9, 2, true, c.bytes, out);
            QCOMPARE(out.text(), "before" + c.made);
            QTest::failOnWarning(QRegularExpression("bytes of rows made where"));
        }
    }
};

QTEST_GUILESS_MAIN(TestConvert)
#include "test_convert.moc"
