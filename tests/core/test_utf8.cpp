/*
 * Checks the UTF-8 helpers. sequenceLength gives the byte count of one well-formed sequence at the
 * start of its input and 0 for a stray continuation, overlong, surrogate, out-of-range, cut-off or
 * empty input. decode gives the code point of a sequence already known to be good, and
 * isNonCharacter tells noncharacters apart from ordinary characters. fromUtf16 turns a surrogate
 * pair into one four-byte sequence and each unpaired half into a replacement character.
 */
#include "base/utf8.h"

#include <QTest>

class TestUtf8 : public QObject {
    Q_OBJECT
private slots:
    // Only the first sequence is measured: the x after a two-byte sequence is not counted, and a
    // sequence broken by an ordinary byte counts as nothing.
    void onlyWellFormedSequencesCount()
    {
        QCOMPARE(Utf8::sequenceLength("a"), 1);
        QCOMPARE(Utf8::sequenceLength("\xC3\xA9x"), 2);
        QCOMPARE(Utf8::sequenceLength("\xE6\x9D\xB1"), 3);
        QCOMPARE(Utf8::sequenceLength("\xF4\x8F\xBF\xBF"), 4);  // U+10FFFF, the last
        QCOMPARE(Utf8::sequenceLength(""), 0);
        QCOMPARE(Utf8::sequenceLength("\x80"), 0);              // a stray continuation
        QCOMPARE(Utf8::sequenceLength("\xC0\x80"), 0);          // overlong
        QCOMPARE(Utf8::sequenceLength("\xE0\x80\x80"), 0);      // overlong
        QCOMPARE(Utf8::sequenceLength("\xF0\x8F\xBF\xBF"), 0);  // overlong
        QCOMPARE(Utf8::sequenceLength("\xED\xA0\x80"), 0);      // surrogate
        QCOMPARE(Utf8::sequenceLength("\xED\x9F\xBF"), 3);      // U+D7FF, just before them
        QCOMPARE(Utf8::sequenceLength("\xF4\x90\x80\x80"), 0);  // past U+10FFFF
        QCOMPARE(Utf8::sequenceLength("\xF5\x80\x80\x80"), 0);
        QCOMPARE(Utf8::sequenceLength("\xE6\x9D"), 0);          // cut off
        QCOMPARE(Utf8::sequenceLength("\xE6\x9Dx"), 0);         // broken off
        // The length given is where the bytes end, even before a NUL.
        QCOMPARE(Utf8::sequenceLength(QByteArrayView("\xC3\xA9", 1)), 0);
    }

    void decodingAndNonCharacters()
    {
        // decode and isNonCharacter take unsigned bytes with an explicit length, so the literals
        // are reinterpreted rather than converted.
        const auto bytes = [](const char* text) { return reinterpret_cast<const uchar*>(text); };
        QCOMPARE(Utf8::decode(bytes("\xC3\xA9"), 2), char32_t(0xE9));
        QCOMPARE(Utf8::decode(bytes("\xE6\x9D\xB1"), 3), char32_t(0x6771));
        QCOMPARE(Utf8::decode(bytes("\xF0\x9F\x98\x80"), 4), char32_t(0x1F600));
        QCOMPARE(Utf8::decode(bytes("<"), 1), char32_t('<'));
        QVERIFY(Utf8::isNonCharacter(bytes("\xEF\xBF\xBE"), 3));
        QVERIFY(Utf8::isNonCharacter(bytes("\xEF\xBF\xBF"), 3));
        QVERIFY(!Utf8::isNonCharacter(bytes("\xEF\xBF\xBD"), 3));  // U+FFFD is a character
    }

    void loneSurrogatesBecomeReplacementCharacters()
    {
        // A proper pair in the middle of the text becomes a single four-byte sequence, and the
        // characters around it are kept.
        const char16_t pair[] = {u'a', 0xD83D, 0xDE00, u'b'};
        QCOMPARE(Utf8::fromUtf16(QStringView(pair, 4)), QByteArray("a\xF0\x9F\x98\x80" "b"));
        const char16_t lone[] = {0xDE00, u'x', 0xD83D};
        QCOMPARE(Utf8::fromUtf16(QStringView(lone, 3)), QByteArray("\xEF\xBF\xBDx\xEF\xBF\xBD"));
        // Halves in the reversed order are no pair, so each one is replaced on its own.
        const char16_t reversed[] = {0xDE00, 0xD83D};
        QCOMPARE(Utf8::fromUtf16(QStringView(reversed, 2)), QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD"));
    }
};

QTEST_GUILESS_MAIN(TestUtf8)
#include "test_utf8.moc"
