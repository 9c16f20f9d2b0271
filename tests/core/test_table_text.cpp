#include "db/table_text.h"

#include <QTest>

class TestTableText : public QObject {
    Q_OBJECT

private slots:
    void fieldsQuotedOnlyWhenTheyMustBe()
    {
        // Each special byte at every place of fields up to 40 bytes long: in
        // the blocks of sixteen and eight looked at together, and in the bytes after them;
        // into a text and into raw memory alike.
        for (const char special : {',', '"', '\r', '\n'}) {
            for (int length = 1; length <= 40; ++length) {
                for (int at = 0; at < length; ++at) {
                    QByteArray field(length, 'a');
                    field[at] = special;
                    QByteArray text("x");
                    AppendField(text, field);
                    QByteArray inner = field;
                    inner.replace("\"", "\"\"");
                    QCOMPARE(text, "x\"" + inner + '"');
                    char out[FieldBytesAtMost(40)];
                    QCOMPARE(QByteArray(out, WriteField(out, field) - out), text.mid(1));
                }
            }
        }
        // Bytes close to the special ones, and UTF-8 with high bits, stay bare.
        const QByteArray plain = "+-./!#\x0b\x0c\x0e\x1f" "\xc3\xa9\xe2\x82\xac\xff\x80 text";
        QByteArray text;
        AppendField(text, plain);
        QCOMPARE(text, plain);
        char out[FieldBytesAtMost(plain.size())];
        QCOMPARE(QByteArray(out, WriteField(out, plain) - out), plain);
        AppendField(text, "");
        QCOMPARE(text, plain);
    }
};

QTEST_GUILESS_MAIN(TestTableText)
#include "test_table_text.moc"
