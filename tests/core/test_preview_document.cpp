#include "preview/preview_document.h"

#include "convert/convert_to_xml.h"
#include "convert/measured_lines_builder.h"
#include "db/table_text.h"
#include "preview/copied_text.h"
#include "preview/document_search.h"
#include "preview/document_sink.h"
#include "preview/text_cursor.h"

#include <QTest>

#include <random>

namespace {
// Where each line starts in `text`, the plain way.
QList<qint64> lineStartsOf(const QByteArray& text)
{
    QList<qint64> starts{0};
    for (qint64 i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            starts.append(i + 1);
    }
    return starts;
}

// The document against a plain copy of what it should hold: bytes, chunks and every line.
QString mismatch(const PreviewDocument& document, const QByteArray& expected)
{
    if (document.toUtf8() != expected)
        return QStringLiteral("text differs");
    QByteArray chunks;
    document.forEachChunk([&](QByteArrayView chunk) { chunks.append(chunk); });
    if (chunks != expected)
        return QStringLiteral("chunks differ");
    if (document.size() != expected.size() || document.isEmpty() != expected.isEmpty())
        return QStringLiteral("size differs");
    const QList<qint64> starts = lineStartsOf(expected);
    if (document.lineCount() != starts.size())
        return QStringLiteral("%1 lines instead of %2").arg(document.lineCount()).arg(starts.size());
    for (qint64 line = 0; line < starts.size(); ++line) {
        const qint64 start = starts[line];
        if (document.lineStart(line) != start)
            return QStringLiteral("line %1 starts at %2, not %3").arg(line).arg(document.lineStart(line)).arg(start);
        if (document.lineOf(start) != line || (start > 0 && document.lineOf(start - 1) != line - 1))
            return QStringLiteral("lineOf wrong around line %1").arg(line);
        qint64 end = line + 1 < starts.size() ? starts[line + 1] - 1 : expected.size();
        if (line + 1 < starts.size() && end > start && expected[end - 1] == '\r')
            --end;
        if (document.lineEnd(line) != end)
            return QStringLiteral("line %1 ends at %2, not %3").arg(line).arg(document.lineEnd(line)).arg(end);
    }
    if (document.lineOf(expected.size()) != starts.size() - 1)
        return QStringLiteral("lineOf the end is wrong");
    return {};
}

// Lines of every length, some longer than a block.
QByteArray sampleText(qint64 size)
{
    QByteArray text;
    int n = 0;
    while (text.size() < size) {
        ++n;
        const int length = n % 97 == 0 ? 300000 : (n * 37) % 120;
        text += QByteArray(length, char('a' + n % 26));
        text += n % 5 == 0 ? "\n" : "\r\n";
    }
    text.truncate(size);
    return text;
}

// A table of many rows whose values hold accents, a character outside the
// BMP, markup to escape and, quoted, separators and line breaks.
QByteArray sampleTable(int rows)
{
    QByteArray text = "id,name,note";
    for (int n = 1; n <= rows; ++n) {
        text += "\r\n" + QByteArray::number(n) + (n % 7 ? ",caf\xC3\xA9 " : ",\xF0\x9F\x98\x80 ") + QByteArray::number(n * 3);
        text += n % 11 ? ",a&b<c " + QByteArray(n % 50, 'x') : ",\"two,\r\nlines\"";
    }
    return text;
}

// The conversion's text as it comes, stored.
class StoredSink : public XmlSink {
public:
    explicit StoredSink(PreviewDocument& document) : document_(document) {}
    void clear() override { document_.clear(); }
    void append(QByteArrayView utf8) override { document_.append(utf8); }

private:
    PreviewDocument& document_;
};

// Converts the table under the default options, the use-row-tags flag
// switched every so many reads, between rows and inside them.
void convert(const QByteArray& table, XmlSink& sink, const MeasuredLines& measured = {})
{
    int reads = 0;
    XmlOptionReaders options;
    options.separator = [] { return QStringLiteral(","); };
    options.xmlTag = [] { return QStringLiteral("XML"); };
    options.rowTag = [] { return QStringLiteral("row"); };
    options.headerRow = [] { return true; };
    options.useRowTags = [&] { return ++reads / 4001 % 2 == 0; };
    ConversionHooks hooks{[](double) {}, [] {}, [](bool) {}};
    StepTrap trap(QString(), [](const QString& description, const QString&, int) { QFAIL(qPrintable(description)); });
    ConvertToXml(table, options, sink, hooks, trap, ConversionSteps::applyChanges, measured);
}

// The rows of sampleTable written and measured as the reading does it; the
// row `failed` could not be appended, so cutting its trailing comma cut the
// line before it.
struct Measured {
    QByteArray text = "id,name,note\r\n";
    MeasuredLines lines;
};
Measured writtenAndMeasured(int rows, int failed)
{
    Measured m;
    MeasuredLinesBuilder lines;
    lines.begin(m.text);
    for (int n = 1; n <= rows; ++n) {
        const QByteArray values[] = {
            QByteArray::number(n), (n % 7 ? "caf\xC3\xA9 " : "\xF0\x9F\x98\x80 ") + QByteArray::number(n * 3),
            n % 11 ? "a&b<c " + QByteArray(n % 50, 'x') : "two,\r\nlines"};
        TextSize size;
        for (const QByteArray& value : values) {
            if (n != failed)
                AppendField(m.text, value);
            m.text += n != failed ? "," : "";
            size += MeasureEscaped(value);
        }
        m.text.chop(1);
        lines.cut(m.text);
        m.text += "\r\n";
        if (n != failed)
            lines.add(m.text, 3, size);
        else
            lines.stop();
    }
    m.text.chop(2);
    lines.cut(m.text);
    m.lines = lines.finish(m.text);
    return m;
}

// The first difference between a document and the same text stored whole, as
// a reader of either sees it: text, lines, UTF-16 positions and find results.
QString differs(const PreviewDocument& document, const PreviewDocument& whole)
{
    const QByteArray text = whole.toUtf8();
    if (QString error = mismatch(document, text); !error.isEmpty())
        return error;
    if (document.utf16Size() != whole.utf16Size())
        return QStringLiteral("UTF-16 size differs");
    for (qint64 at = 0; at < text.size(); at += 4093) {
        if (document.utf16Of(at) != whole.utf16Of(at) || document.offsetOfUtf16(at) != whole.offsetOfUtf16(at))
            return QStringLiteral("UTF-16 position differs at %1").arg(at);
    }
    for (const QString& wanted : {QStringLiteral("<id>2999</id>"), QStringLiteral("CAFÉ 333"),
                                  QStringLiteral("\U0001F600 21"), QStringLiteral("two,\r\nlines"),
                                  QStringLiteral("typed")}) {
        for (qint64 from : {qint64(0), text.size() / 2, text.size()}) {
            for (bool backwards : {false, true}) {
                if (DocumentSearch(document, wanted, false).find(from, backwards)
                    != DocumentSearch(whole, wanted, false).find(from, backwards))
                    return QStringLiteral("find %1 from %2 differs").arg(wanted).arg(from);
            }
        }
    }
    return {};
}
}

class TestPreviewDocument : public QObject {
    Q_OBJECT
private slots:
    void appendsAcrossBlocksKeepTheTextAndItsLines()
    {
        PreviewDocument document;
        QCOMPARE(document.lineCount(), 1);
        QCOMPARE(document.lineEnd(0), 0);
        QVERIFY(document.isEmpty());

        const QByteArray text = sampleText(11 * 1024 * 1024);
        // Pieces of every size, one of them larger than any block.
        const qint64 sizes[] = {1, 2, 65533, 1, 3, 131072, 7, 5 * 1024 * 1024, 999, 1 << 20};
        qint64 at = 0;
        for (int i = 0; at < text.size(); ++i) {
            const qint64 size = std::min(sizes[i % std::size(sizes)], text.size() - at);
            document.append(QByteArrayView(text).sliced(at, size));
            at += size;
        }
        QCOMPARE(mismatch(document, text), QString());
        int chunks = 0;
        document.forEachChunk([&](QByteArrayView) { ++chunks; });
        QVERIFY2(chunks < 16, qPrintable(QString::number(chunks)));

        QCOMPARE(document.mid(65530, 10), text.mid(65530, 10));
        QCOMPARE(document.at(65536), text[65536]);
        QCOMPARE(document.at(-1), '\0');
        QCOMPARE(document.at(text.size()), '\0');

        document.clear();
        QCOMPARE(mismatch(document, QByteArray()), QString());
        document.append("x\r\ny");
        QCOMPARE(mismatch(document, "x\r\ny"), QString());

        // Filled again after clearing, in blocks made ready beforehand.
        document.clear();
        document.append(text);
        QCOMPARE(mismatch(document, text), QString());
    }

    void lineBreaksAreCrLfOrLfAndABareCrStaysInItsLine()
    {
        PreviewDocument document;
        document.append("a\r\nb\rc\n\r\n\r");
        QCOMPARE(document.lineCount(), 4);
        QCOMPARE(document.lineText(0), QByteArray("a"));
        QCOMPARE(document.lineText(1), QByteArray("b\rc"));
        QCOMPARE(document.lineText(2), QByteArray(""));
        QCOMPARE(document.lineText(3), QByteArray("\r"));
        QCOMPARE(document.lineEnd(2), 7);

        // The caret steps over CR LF as one and never stops between them.
        QCOMPARE(document.nextPosition(1), 3);
        QCOMPARE(document.previousPosition(3), 1);
        QCOMPARE(document.validPosition(2), 1);
        QCOMPARE(document.nextPosition(4), 5);  // the bare CR is a character
        QCOMPARE(document.previousPosition(6), 5);
        QCOMPARE(document.nextPosition(6), 7);  // LF alone
        QCOMPARE(document.nextPosition(9), 10);
        QCOMPARE(document.nextPosition(10), 10);
        QCOMPARE(document.previousPosition(0), 0);

        // A CR and an LF that meet by an edit make one break.
        PreviewDocument joined;
        joined.append("x\ry\nz");
        joined.replace(2, 1, {});
        QCOMPARE(joined.toUtf8(), QByteArray("x\r\nz"));
        QCOMPARE(joined.lineText(0), QByteArray("x"));
        QCOMPARE(joined.validPosition(2), 1);
    }

    void theCaretNeverLandsInsideAUtf8Sequence()
    {
        PreviewDocument document;
        // é, 東, an emoji, x, a stray continuation byte, a cut-off sequence, (
        const QByteArray text("\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80x\x80\xC3(");
        document.append(text);
        QList<qint64> forward{0};
        while (forward.last() < document.size())
            forward.append(document.nextPosition(forward.last()));
        QCOMPARE(forward, (QList<qint64>{0, 2, 5, 9, 10, 11, 12, 13}));
        QList<qint64> backward{document.size()};
        while (backward.last() > 0)
            backward.append(document.previousPosition(backward.last()));
        std::reverse(backward.begin(), backward.end());
        QCOMPARE(backward, forward);
        QCOMPARE(document.validPosition(1), 0);
        QCOMPARE(document.validPosition(4), 2);
        QCOMPARE(document.validPosition(8), 5);
        QCOMPARE(document.validPosition(11), 11);
        QCOMPARE(document.nextPosition(3), 5);  // from inside a sequence: the next character

    }

    void editsAtBlockAndPieceBoundariesKeepTextAndLines()
    {
        PreviewDocument document;
        QByteArray expected = sampleText(200000);
        // Two appends, so that a block boundary (64 KiB) and a piece boundary lie inside.
        document.append(QByteArrayView(expected).first(70000));
        document.append(QByteArrayView(expected).sliced(70000));
        const QByteArray original = expected;

        struct Change {
            qint64 offset, length;
            QByteArray text;
        };
        const Change fixed[] = {
            {65536, 0, "<at the block boundary>\r\n"},
            {65535, 2, ""},
            {70000, 0, "A\nB"},
            {0, 0, "front\r\n"},
            {65530, 4000, "x"},  // over the block boundary and the pieces just made
            {0, 7, ""},
            {expected.size(), 0, "tail"},
        };
        QList<Change> changes(std::begin(fixed), std::end(fixed));
        std::mt19937 random(7);
        for (int i = 0; i < 300; ++i) {
            const qint64 size = expected.size() + 100;  // sizes followed as they grow below
            std::uniform_int_distribution<qint64> offset(0, size);
            static const QByteArray inserts[] = {"", "q", "\r\n", "line\nline\r\n", "\xC3\xA9", QByteArray(3000, 'z')};
            changes.append({offset(random), std::uniform_int_distribution<qint64>(0, i % 3 == 0 ? 5000 : 3)(random),
                            inserts[random() % std::size(inserts)]});
        }
        QList<QByteArray> states{expected};
        for (const Change& change : changes) {
            const qint64 offset = std::min<qint64>(change.offset, expected.size());
            const qint64 length = std::min<qint64>(change.length, expected.size() - offset);
            if (length == 0 && change.text.isEmpty())
                continue;
            document.replace(offset, length, change.text);
            expected.replace(offset, length, change.text);
            states.append(expected);
            const QString error = mismatch(document, expected);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }

        // Every step comes back exactly, in both directions.
        for (qsizetype i = states.size() - 2; i >= 0; --i) {
            QVERIFY(document.canUndo());
            document.undo();
            QVERIFY2(document.toUtf8() == states[i], qPrintable(QString::number(i)));
        }
        QVERIFY(!document.canUndo());
        QCOMPARE(mismatch(document, original), QString());
        for (qsizetype i = 1; i < states.size(); ++i) {
            QVERIFY(document.canRedo());
            document.redo();
            QVERIFY2(document.toUtf8() == states[i], qPrintable(QString::number(i)));
        }
        QVERIFY(!document.canRedo());
        QCOMPARE(mismatch(document, expected), QString());
    }

    // An edit reindexes only from its own piece on: the pieces in front keep
    // their places, those behind move, and pieces that continue each other
    // are joined where the edit happened.
    void editsAmongManyPiecesIndexFromWhereTheyHappen()
    {
        PreviewDocument document;
        QByteArray expected = sampleText(9 * 1024 * 1024);  // several blocks, the last ones large
        document.append(expected);
        // Pieces all over: a small edit every 40 KiB.
        for (qint64 at = expected.size() - 10; at > 0; at -= 40 * 1024) {
            document.replace(at, 1, "\n");
            expected.replace(at, 1, "\n");
        }
        const auto chunks = [&] {
            int count = 0;
            document.forEachChunk([&](QByteArrayView) { ++count; });
            return count;
        };
        const int many = chunks();
        QVERIFY2(many > 400, qPrintable(QString::number(many)));
        QCOMPARE(mismatch(document, expected), QString());

        // Typing at the end, character by character: one piece more, whatever its length.
        const QByteArray typed = "<typed>\r\nat the end\n\xC3\xA9</typed>";
        for (char c : typed) {
            document.replace(document.size(), 0, QByteArrayView(&c, 1), PreviewDocument::Kind::Typing);
            expected.append(c);
        }
        QCOMPARE(chunks(), many + 1);
        QCOMPARE(mismatch(document, expected), QString());
        // Taking the last line away, then a piece in the middle and the very first byte.
        const qint64 lastLine = document.lineStart(document.lineCount() - 1);
        document.replace(lastLine, document.size() - lastLine, {});
        expected.truncate(lastLine);
        document.replace(expected.size() / 2, 3, "mid\r\n");
        expected.replace(expected.size() / 2, 3, "mid\r\n");
        document.replace(0, 1, {});
        expected.remove(0, 1);
        QCOMPARE(mismatch(document, expected), QString());

        // Undone, the pieces it split are one again.
        for (int i = 0; i < 4; ++i)
            document.undo();
        QCOMPARE(chunks(), many);
    }

    void typingAndErasingGoInOneStepEach()
    {
        PreviewDocument document;
        document.append("<a></a>");
        QVERIFY(!document.canUndo());
        for (const char* c : {"h", "i", "\r\n", "!"})
            document.replace(3 + (document.size() - 7), 0, c, PreviewDocument::Kind::Typing);
        QCOMPARE(document.toUtf8(), QByteArray("<a>hi\r\n!</a>"));
        // Typing elsewhere is a step of its own.
        document.replace(0, 0, "X", PreviewDocument::Kind::Typing);
        // Backspace twice (over "!" and the line break), then Delete twice at the same place.
        document.replace(8, 1, {}, PreviewDocument::Kind::Erasing);
        document.replace(6, 2, {}, PreviewDocument::Kind::Erasing);
        document.replace(6, 1, {}, PreviewDocument::Kind::Erasing);
        document.replace(6, 1, {}, PreviewDocument::Kind::Erasing);
        QCOMPARE(document.toUtf8(), QByteArray("X<a>hia>"));

        QCOMPARE(document.undo(), 11);  // the caret goes behind what came back
        QCOMPARE(document.toUtf8(), QByteArray("X<a>hi\r\n!</a>"));
        QCOMPARE(document.undo(), 0);
        QCOMPARE(document.toUtf8(), QByteArray("<a>hi\r\n!</a>"));
        QCOMPARE(document.undo(), 3);
        QCOMPARE(document.toUtf8(), QByteArray("<a></a>"));
        QVERIFY(!document.canUndo());
        QCOMPARE(document.redo(), 8);
        QCOMPARE(document.toUtf8(), QByteArray("<a>hi\r\n!</a>"));

        // A new edit forgets what could be redone; a moved caret ends the typing step.
        document.replace(8, 0, "1", PreviewDocument::Kind::Typing);
        QVERIFY(!document.canRedo());
        document.endTyping();
        document.replace(9, 0, "2", PreviewDocument::Kind::Typing);
        document.undo();
        QCOMPARE(document.toUtf8(), QByteArray("<a>hi\r\n!1</a>"));
        // Typing over a selection is one step, and typing on from there joins it.
        document.replace(3, 2, "yo", PreviewDocument::Kind::Typing);
        document.replace(5, 0, "u", PreviewDocument::Kind::Typing);
        QCOMPARE(document.toUtf8(), QByteArray("<a>you\r\n!1</a>"));
        document.undo();
        QCOMPARE(document.toUtf8(), QByteArray("<a>hi\r\n!1</a>"));

        // The conversion's text replaces the history.
        document.append("more");
        QVERIFY(!document.canUndo() && !document.canRedo());
        document.replace(0, 0, "z");
        document.clear();
        QVERIFY(!document.canUndo());
        QVERIFY(document.isEmpty());
    }

    void generatedRowsReadAsTheTextStoredWhole();
    void copiesKeepTheirTextThroughEditsAndANewConversion();

    // A document made with the lines the reading measured reads as the
    // text converted without them, and lines that no longer fit go unused.
    void measuredLinesServeOnlyTheTextTheyMeasured()
    {
        struct Case {
            int failed;
            qint64 measured;
            bool edited;  // the text changed after it was measured
        };
        for (const Case& c : {Case{0, 2999, false}, Case{1000, 998, false}, Case{0, 2999, true}}) {
            Measured m = writtenAndMeasured(3000, c.failed);
            QCOMPARE(m.lines.count(), c.measured);
            QByteArray text = m.text;
            if (c.edited)
                text.replace("a&b<c", "a&b<<");  // the same size, escaped longer
            PreviewDocument generated, whole;
            DocumentSink sink(generated);
            convert(text, sink, m.lines);
            sink.push();
            StoredSink stored(whole);
            convert(text, stored);
            QCOMPARE(differs(generated, whole), QString());
        }
    }
};

// The rows of a conversion are made again when read, and nothing tells them
// from the same text stored whole: random edits (many over the ends of the
// generated blocks), undo and redo are made on both, and each step is
// compared line by line, by UTF-16 position, by find and by the bytes copied
// or saved.
void TestPreviewDocument::generatedRowsReadAsTheTextStoredWhole()
{
    const QByteArray table = sampleTable(3000);
    PreviewDocument generated, whole;
    DocumentSink sink(generated);
    convert(table, sink);
    sink.push();
    StoredSink stored(whole);
    convert(table, stored);
    // Block ends, where edits are most likely to go wrong.
    QList<qint64> ends;
    for (qint64 at = 0; at < generated.size();)
        ends << (at += generated.chunkAt(at).size());
    QVERIFY2(ends.size() > 5, qPrintable(QString::number(ends.size())));
    QCOMPARE(differs(generated, whole), QString());
    QVERIFY(generated.madeBytes() > 0);
    std::mt19937 random(20);
    static const QByteArray inserts[] = {"", "typed", "\r\n", "\xC3\xA9\n", "\xF0\x9F\x98\x80", QByteArray(70000, 'y')};
    for (int i = 0; i < 40; ++i) {
        const qint64 size = whole.size();
        const qint64 near = ends[i % ends.size()] + qint64(random() % 9) - 4;
        const qint64 offset = whole.validPosition(i % 3 ? std::clamp<qint64>(near, 0, size) : qint64(random() % size));
        const qint64 length = std::min<qint64>(size - offset, i % 4 == 0 ? 100000 : random() % 12);
        const QByteArray& text = inserts[random() % std::size(inserts)];
        const auto kind = PreviewDocument::Kind(i % 3);
        generated.replace(offset, length, text, kind);
        whole.replace(offset, length, text, kind);
        // A selection over the edit and the blocks beside it, copied.
        QCOMPARE(generated.mid(offset - 70000, 150000), whole.mid(offset - 70000, 150000));
        if (i % 8 == 7) {
            QString error = differs(generated, whole);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
    }
    for (int undone = 0; generated.canUndo(); ++undone) {
        QVERIFY(whole.canUndo());
        QCOMPARE(generated.undo(), whole.undo());
        if (undone % 10 == 0)
            QCOMPARE(differs(generated, whole), QString());
    }
    QVERIFY(!whole.canUndo());
    QCOMPARE(differs(generated, whole), QString());
    while (whole.canRedo())
        QCOMPARE(generated.redo(), whole.redo());
    QVERIFY(!generated.canRedo());
    QCOMPARE(differs(generated, whole), QString());
}

// Copies and a cut of generated and stored text, then edits inside them and
// a new conversion: each gives what was selected, as bytes and as Qt's text,
// and a paste of it puts in what a paste of that text from outside would.
void TestPreviewDocument::copiesKeepTheirTextThroughEditsAndANewConversion()
{
    PreviewDocument document;
    DocumentSink sink(document);
    convert(sampleTable(3000), sink);
    sink.push();
    document.append("\r\nbare\nLF \xC3\xA9");  // a line break that a paste makes CR LF
    TextCursor cursor(document);
    const qint64 size = document.size();
    std::vector<std::pair<QByteArray, std::unique_ptr<CopiedText>>> copies;
    for (auto [from, to] : {std::pair{qint64(100), size / 2}, {size / 3, size}, {qint64(0), size}, {size / 4, -1}}) {
        cursor.moveTo(from, false);
        cursor.moveTo(to < 0 ? from + 1000 : to, true);
        const TextSelection& selection = cursor.selection();
        const QByteArray text = selection.text();
        copies.emplace_back(text, std::make_unique<CopiedText>(
                                      to < 0 ? cursor.cut() : document.snapshot(selection.start(), text.size())));
    }
    cursor.moveTo(size / 2 - 10, false);
    cursor.type("typed");
    cursor.moveTo(size / 3, false);
    cursor.erase(false);
    for (int conversion = 0; conversion < 2; ++conversion) {
        for (const auto& [text, copied] : copies) {
            QCOMPARE(copied->data(QStringLiteral("text/plain")), text);
            QCOMPARE(copied->text(), QString::fromUtf8(text));
            const QByteArray before = document.toUtf8();
            cursor.moveTo(document.size(), false);
            QVERIFY(cursor.paste(copied.get()));
            QCOMPARE(mismatch(document, before + TextCursor::withCrLf(QString::fromUtf8(text))), QString());
            QVERIFY(cursor.undo());
            QCOMPARE(document.toUtf8(), before);
        }
        convert(sampleTable(20), sink);
        sink.push();
    }
}

QTEST_GUILESS_MAIN(TestPreviewDocument)
#include "test_preview_document.moc"
