#include "preview/document_search.h"

#include "convert/convert_to_xml.h"
#include "preview/document_sink.h"
#include "preview/preview_document.h"

#include <QTest>

using Match = DocumentSearch::Match;

namespace {
std::optional<Match> find(const PreviewDocument& document, const QString& text, bool matchCase, qint64 from,
                          bool backwards = false)
{
    return DocumentSearch(document, text, matchCase).find(from, backwards);
}

// Rows converted with row tags, as the preview holds them: generated blocks
// between the stored root tags. Each row's note is "xxxxxxxxxxxx".
void convertRows(PreviewDocument& document, int rows)
{
    QByteArray table = "id,name,note";
    for (int n = 1; n <= rows; ++n)
        table += "\r\n" + QByteArray::number(n) + "," + QByteArray::number(n).repeated(20 + n % 50) + ",xxxxxxxxxxxx";
    const XmlOptionReaders options{[] { return QStringLiteral(","); }, [] { return QStringLiteral("XML"); },
                                   [] { return QStringLiteral("row"); }, [] { return true; }, [] { return true; }};
    StepTrap trap(QString(), [](const QString& description, const QString&, int) { QFAIL(qPrintable(description)); });
    DocumentSink sink(document);
    ConvertToXml(table, options, sink, {[](double) {}, [] {}, [](bool) {}}, trap, ConversionSteps::applyChanges);
    sink.push();
}
}

class TestDocumentSearch : public QObject {
    Q_OBJECT
private slots:
    void findsForwardsAndBackwardsAndGoesRound()
    {
        PreviewDocument document;
        document.append("one two one two");
        QCOMPARE(find(document, "two", true, 0), Match({4, 3}));
        QCOMPARE(find(document, "two", true, 4), Match({4, 3}));  // a match at the start counts
        QCOMPARE(find(document, "two", true, 5), Match({12, 3}));
        QCOMPARE(find(document, "two", true, 13), Match({4, 3}));  // round to the start
        QCOMPARE(find(document, "two", true, 12, true), Match({4, 3}));
        QCOMPARE(find(document, "two", true, 4, true), Match({12, 3}));  // round from the end
        QCOMPARE(find(document, "one two one two", true, 15), Match({0, 15}));
        QCOMPARE(find(document, "three", true, 0), std::nullopt);
        QCOMPARE(find(document, "two ", true, 13), Match({4, 4}));
        QCOMPARE(find(document, "", true, 0), std::nullopt);
        PreviewDocument empty;
        QCOMPARE(find(empty, "a", false, 0, true), std::nullopt);
    }

    // Matches that run over the ends of stored blocks and of the pieces edits make.
    void findsAcrossPiecesAndBlocks()
    {
        PreviewDocument document;
        QByteArray filler(64 * 1024 - 3, 'x');  // the first block holds 64 KiB
        document.append(filler + "needle" + filler);
        QCOMPARE(find(document, "needle", true, 0), Match({filler.size(), 6}));
        QCOMPARE(find(document, "NEEDLE", false, document.size(), true), Match({filler.size(), 6}));

        // Each character put in front of the one before: six pieces that do not join.
        PreviewDocument pieces;
        pieces.append("[] [needle]");
        for (char c : QByteArray("eldeen"))
            pieces.replace(1, 0, QByteArray(1, c));
        QCOMPARE(pieces.toUtf8(), QByteArray("[needle] [needle]"));
        QCOMPARE(find(pieces, "[needle]", true, 0), Match({0, 8}));
        QCOMPARE(find(pieces, "needle]", true, 2), Match({10, 7}));
        QCOMPARE(find(pieces, "[NEEDLE]", false, 1, true), Match({0, 8}));
        QCOMPARE(find(pieces, "eed", false, 9, true), Match({2, 3}));
        QCOMPARE(find(pieces, "needle] [needle", false, 0), Match({1, 15}));
    }

    void matchesCaseAndCharactersOfSeveralBytes()
    {
        PreviewDocument document;
        document.append("\xC3\x84rger \xC3\xA4rger \xC3\x89" "COLE \xC3\xA9" "cole \xE2\x84\xAA" "ilo \xC3 x");
        // "Ärger ärger ÉCOLE école Kilo (with the Kelvin sign) and a stray byte
        const QString lowerA = QString::fromUtf8("\xC3\xA4rger");
        QCOMPARE(find(document, lowerA, true, 0), Match({7, 6}));
        QCOMPARE(find(document, lowerA, false, 0), Match({0, 6}));
        QCOMPARE(find(document, lowerA, false, 1), Match({7, 6}));
        QCOMPARE(find(document, QString::fromUtf8("\xC3\xA9" "cole"), false, 0), Match({14, 6}));
        QCOMPARE(find(document, QString::fromUtf8("\xC3\xA9" "cole"), true, 0), Match({21, 6}));
        QCOMPARE(find(document, QString::fromUtf8("\xC3\x89" "cole"), true, 0), std::nullopt);
        QCOMPARE(find(document, "kilo", false, 0), Match({28, 6}));  // the Kelvin sign folds to k
        QCOMPARE(find(document, "kilo", true, 0), std::nullopt);
        QCOMPARE(find(document, QString::fromUtf8("\xC3\xA0"), false, 0), std::nullopt);  // à is no stray byte
        QCOMPARE(find(document, QString(QChar::ReplacementCharacter), false, 0), std::nullopt);
        QCOMPARE(find(document, "o x", false, 0), std::nullopt);  // the stray byte is a character of its own
    }

    // A match over two bytes of each of many generated blocks: an attempt
    // reads more blocks than are kept made, while the piece it started in
    // is still to be searched. Found as in the same text stored whole.
    void findsAcrossPiecesOfManyGeneratedBlocks_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<bool>("matchCase");
        for (int blocks : {9, 10, 16}) {
            for (int way = 0; way < 4; ++way)
                QTest::addRow("%d blocks, %s, %s", blocks, way & 2 ? "backwards" : "forwards",
                              way & 1 ? "case" : "any case") << blocks << bool(way & 2) << bool(way & 1);
        }
    }
    void findsAcrossPiecesOfManyGeneratedBlocks()
    {
        QFETCH(int, blocks);
        QFETCH(bool, backwards);
        QFETCH(bool, matchCase);
        PreviewDocument document;
        convertRows(document, 6000);
        QList<qint64> ends{0};  // of the pieces
        while (ends.back() < document.size())
            ends << ends.back() + document.chunkAt(ends.back()).size();
        QVERIFY(ends.size() > 20);
        // Of the last blocks before the stored end tag, "xx" of a note is
        // kept, and of the last one "x<": an attempt a byte early reads all.
        QByteArray text = document.toUtf8();
        const qsizetype first = ends.size() - 2 - blocks, last = ends.size() - 3;
        for (qsizetype block = last; block >= first; --block) {
            const qint64 kept = text.indexOf("x</note>", ends[block]) - (block == last ? 0 : 2);
            QVERIFY(kept + 2 <= ends[block + 1]);
            for (auto [from, to] : {std::pair(kept + 2, ends[block + 1]), std::pair(ends[block], kept)}) {
                document.replace(from, to - from, {});
                text.remove(from, to - from);
            }
        }
        PreviewDocument plain;
        plain.append(text);
        const qint64 start = ends[first] + 1;  // from the second byte of the first piece to the last's end
        const QString match = QString::fromUtf8(text.mid(start, 2 * blocks - 1));
        const QString needle = matchCase ? match : match.toUpper();
        QVERIFY(find(plain, needle, matchCase, start).has_value());
        for (qint64 from : {qint64(0), start - 1, start, start + 1, plain.size()}) {
            const auto expected = find(plain, needle, matchCase, from, backwards);
            QCOMPARE(find(document, needle, matchCase, from, backwards), expected);
        }
    }

    // A slice stops at its deadline and the next goes on; a document that
    // changes between slices is searched as it is then.
    void searchesInSlices()
    {
        PreviewDocument document;
        document.append(QByteArray(8 * 1024 * 1024, 'a') + "b");
        DocumentSearch search(document, u"B", false);
        search.start(0, false);
        int slices = 1;
        while (!search.run(QDeadlineTimer(0)))
            ++slices;
        QVERIFY2(slices > 1, "one slice searched 8 MiB");
        QCOMPARE(search.result(), Match({8 * 1024 * 1024, 1}));

        search.start(document.size() - 1, true);
        QVERIFY(!search.run(QDeadlineTimer(0)));
        document.clear();
        document.append("ab");
        QVERIFY(search.run(QDeadlineTimer::Forever));
        QCOMPARE(search.result(), Match({1, 1}));
    }
};

QTEST_APPLESS_MAIN(TestDocumentSearch)
#include "test_document_search.moc"
