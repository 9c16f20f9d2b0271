#include "preview/preview_document.h"
#include "preview/primary_selection.h"
#include "preview/text_selection.h"

#include <QTest>

#include <memory>

class TestTextSelection : public QObject {
    Q_OBJECT
private slots:
    void wordsStopAtLineBreaksAndCtrlArrowsCrossThemOneAtATime()
    {
        PreviewDocument document;
        // Punctuation, a multi-byte word, a bare CR inside a line, an empty line.
        document.append("<a>caf\xC3\xA9 x_1</a>\r\n\r\n  tail\rend");
        TextSelection selection(document);

        selection.selectWordAt(5);  // inside "café"
        QCOMPARE(selection.text(), QByteArray("caf\xC3\xA9"));
        selection.selectWordAt(0);  // on no word: the character there
        QCOMPARE(selection.text(), QByteArray("<"));
        selection.selectWordAt(16);  // after "</a>": the line break is no word
        QCOMPARE(selection.start(), 16);
        QCOMPARE(selection.text(), QByteArray("\r\n"));

        const auto nextWords = [&](qint64 from) {
            QList<qint64> stops;
            selection.moveTo(from, false);
            while (selection.caret() < document.size()) {
                selection.moveTo(selection.nextWord(), false);
                stops.append(selection.caret());
            }
            return stops;
        };
        // Past each word to the next; at a line's end, over its break.
        QCOMPARE(nextWords(0), (QList<qint64>{1, 3, 9, 14, 16, 18, 20, 22, 27, 30}));
        QList<qint64> back;
        while (selection.caret() > 0) {
            selection.moveTo(selection.previousWord(), false);
            back.append(selection.caret());
        }
        QCOMPARE(back, (QList<qint64>{27, 22, 20, 18, 16, 14, 9, 3, 1, 0}));
    }

    void linesAndDragsByUnits()
    {
        PreviewDocument document;
        document.append("one two\r\nthree four\nlast");
        TextSelection selection(document);
        selection.selectLineAt(12);
        QCOMPARE(selection.text(), QByteArray("three four\n"));
        selection.selectLineAt(document.size());  // the last line has no break
        QCOMPARE(selection.text(), QByteArray("last"));
        selection.selectLineAt(9);  // a line's first byte
        QCOMPARE(selection.text(), QByteArray("three four\n"));

        // A drag from "two" forwards and backwards, by words and by lines.
        using Unit = TextSelection::Unit;
        selection.extendByUnits(4, 7, 16, Unit::Word);
        QCOMPARE(selection.text(), QByteArray("two\r\nthree four"));
        QCOMPARE(selection.caret(), 19);
        selection.extendByUnits(4, 7, 1, Unit::Word);
        QCOMPARE(selection.text(), QByteArray("one two"));
        QCOMPARE(selection.caret(), 0);
        selection.extendByUnits(4, 7, 5, Unit::Word);  // inside the word it began on
        QCOMPARE(selection.text(), QByteArray("two"));
        selection.extendByUnits(9, 20, 21, Unit::Line);
        QCOMPARE(selection.text(), QByteArray("three four\nlast"));
        selection.extendByUnits(9, 20, 2, Unit::Line);
        QCOMPARE(selection.text(), QByteArray("one two\r\nthree four\n"));
        QCOMPARE(selection.caret(), 0);
    }

    void wordsInAVeryLongLineAcrossBlocksAndEdits()
    {
        // One word much longer than the chunks it is read in, split by an edit into pieces.
        PreviewDocument document;
        const qint64 length = 3 * 1000 * 1000;
        document.append("x " + QByteArray(length, 'w') + " y");
        document.replace(length / 2, 0, "\xE2\x82\xAC");  // still one word
        TextSelection selection(document);
        selection.selectWordAt(1000);
        QCOMPARE(selection.start(), 2);
        QCOMPARE(selection.end(), 2 + length + 3);
        selection.moveTo(2, false);
        QCOMPARE(selection.nextWord(), length + 6);
        selection.moveTo(length + 6, false);
        QCOMPARE(selection.previousWord(), 2);
    }

    void thePrimarySelectionReadsLateAndKeepsItsTextThroughEdits()
    {
        PreviewDocument document;
        document.append("alpha beta gamma");
        PrimarySelection primary(document);
        primary.follow(0, 5);
        QVERIFY(primary.hasText());
        QCOMPARE(primary.formats(), (QStringList{"text/plain", "text/plain;charset=utf-8"}));
        QCOMPARE(primary.text(), QStringLiteral("alpha"));
        primary.follow(6, 10);  // the selection moved on; nothing was read meanwhile
        QCOMPARE(primary.data(QStringLiteral("text/plain")), QByteArray("beta"));

        document.replace(10, 0, "!");  // after the range: still live
        QVERIFY(primary.isLive());
        QCOMPARE(primary.text(), QStringLiteral("beta"));
        PrimarySelection after(document);  // watchers that come, go, and stop while told
        after.follow(10, 11);
        std::make_unique<PrimarySelection>(document)->follow(0, 1);
        document.replace(7, 2, "\xC3\xA9");  // inside both: their texts are kept as they were
        QVERIFY(!primary.isLive() && !after.isLive());
        QCOMPARE(primary.text(), QStringLiteral("beta"));
        QCOMPARE(after.text(), QStringLiteral("!"));
        primary.follow(0, 1);  // a frozen one follows no more
        document.clear();
        QCOMPARE(primary.text(), QStringLiteral("beta"));
    }
};

QTEST_GUILESS_MAIN(TestTextSelection)
#include "test_text_selection.moc"
