#include "preview/preview_document.h"
#include "preview/utf16_units.h"

#include <QTest>

#include <random>

namespace {
// Text of every width of character (1 to 4 bytes, the last a surrogate pair in UTF-16).
QString mixedText(int characters, std::mt19937& random)
{
    static const QString pool = QStringLiteral("ab<>\r\n\u00e9\u00df\u4e2d\u6587") + QString::fromUcs4(U"\U0001F600\U00010348");
    QString text;
    for (int n = 0; n < characters; ++n) {
        const auto at = qsizetype(random() % quint32(pool.size()));
        // A surrogate pair is taken whole.
        if (pool[at].isLowSurrogate())
            text += pool.mid(at - 1, 2);
        else if (pool[at].isHighSurrogate())
            text += pool.mid(at, 2);
        else
            text += pool[at];
    }
    return text;
}

// Every UTF-16 position against the plain way, in both directions.
QString mismatch(const PreviewDocument& document, const QString& expected)
{
    if (document.utf16Size() != expected.size())
        return QStringLiteral("%1 units instead of %2").arg(document.utf16Size()).arg(expected.size());
    qint64 bytes = 0;
    for (qsizetype units = 0; units <= expected.size(); ++units) {
        // Inside a surrogate pair the position is that of the pair.
        const bool inPair = units > 0 && units < expected.size() && expected[units].isLowSurrogate();
        const qint64 wanted = inPair ? bytes - 4 : bytes;
        if (document.offsetOfUtf16(units) != wanted)
            return QStringLiteral("unit %1 at byte %2, not %3").arg(units).arg(document.offsetOfUtf16(units)).arg(wanted);
        if (!inPair && document.utf16Of(bytes) != units)
            return QStringLiteral("byte %1 after %2 units, not %3").arg(bytes).arg(document.utf16Of(bytes)).arg(units);
        if (units < expected.size() && !expected[units].isLowSurrogate())
            bytes += expected[units].isHighSurrogate() ? 4 : QStringView(expected).mid(units, 1).toUtf8().size();
    }
    return {};
}
}

class TestUtf16Positions : public QObject {
    Q_OBJECT
private slots:
    void countsAnyRunOfBytes()
    {
        const QByteArray text = QStringLiteral("a\u00e9\u4e2d").toUtf8() + QString::fromUcs4(U"\U0001F600").toUtf8();
        QCOMPARE(qsizetype(text.size() - Utf16Units::surplus(text.constData(), size_t(text.size()))),
                 QString::fromUtf8(text).size());
        // Cut anywhere, the parts add up (the bytes are counted one by one).
        for (int cut = 0; cut <= text.size(); ++cut) {
            QCOMPARE(Utf16Units::surplus(text.constData(), size_t(cut))
                         + Utf16Units::surplus(text.constData() + cut, size_t(text.size() - cut)),
                     Utf16Units::surplus(text.constData(), size_t(text.size())));
        }
        // 'a' é 中 then the pair: a unit inside the pair ends before it.
        QCOMPARE(Utf16Units::bytesFor(text.constData(), size_t(text.size()), 3), size_t(6));
        QCOMPARE(Utf16Units::bytesFor(text.constData(), size_t(text.size()), 4), size_t(6));
        QCOMPARE(Utf16Units::bytesFor(text.constData(), size_t(text.size()), 5), size_t(10));
    }

    // Across blocks and unit marks, after edits among them and their undoing.
    void positionsFollowAppendsAndEdits()
    {
        std::mt19937 random(15);
        PreviewDocument document;
        QString expected;
        for (int n = 0; n < 12; ++n) {  // a few blocks' worth, cut across marks
            const QString part = mixedText(2000 + n * 1700, random);
            document.append(part.toUtf8());
            expected += part;
        }
        QCOMPARE(mismatch(document, expected), QString());

        for (int n = 0; n < 30; ++n) {
            const qint64 from = document.offsetOfUtf16(qint64(random() % quint32(expected.size())));
            const qint64 to = document.offsetOfUtf16(document.utf16Of(from) + qint64(random() % 300));
            const QString inserted = mixedText(int(random() % 50), random);
            const qint64 at = document.utf16Of(from);
            expected.replace(at, document.utf16Of(to) - at, inserted);
            document.replace(from, to - from, inserted.toUtf8());
        }
        QCOMPARE(mismatch(document, expected), QString());
        while (document.canUndo())
            document.undo();
        QCOMPARE(mismatch(document, QString::fromUtf8(document.toUtf8())), QString());
        QCOMPARE(document.utf16Size(), QString::fromUtf8(document.toUtf8()).size());
    }

    // A position far into a large text reads only near it.
    void positionsReadOnlyNearThem()
    {
        PreviewDocument document;
        const QByteArray line = QStringLiteral("<v>\u4e2d\u6587 text</v>\r\n").toUtf8();
        for (int n = 0; n < 400'000; ++n)
            document.append(line);
        document.replace(document.size() / 2, 0, "x");
        const qint64 before = document.unitScans();
        const qint64 middle = document.utf16Of(document.size() / 2 + 7);
        QCOMPARE(document.offsetOfUtf16(middle), document.size() / 2 + 7);
        QVERIFY2(document.unitScans() - before < 8 * 1024, qPrintable(QString::number(document.unitScans() - before)));
        QCOMPARE(document.utf16Size(), 400'000 * QString::fromUtf8(line).size() + 1);
    }
};

QTEST_APPLESS_MAIN(TestUtf16Positions)
#include "test_utf16_positions.moc"
