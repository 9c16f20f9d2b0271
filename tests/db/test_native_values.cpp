/*
 * Checks that the layer writes column values exactly as the server itself writes them as text,
 * using the edge-value tables of a separate database. For each table, the column names come from
 * SelectStatement, each column is given a server-side text expression by serverText, and the rows
 * read through the layer are compared with that query's rows, all as UTF-8. A second test calls
 * formatNative and formatZeroDate directly for values and layouts that no table holds.
 */
#include "test_db.h"

#include "db/connection.h"
#include "db/native_text.h"
#include "db/table_text.h"

#include <QTest>

#include <limits>

namespace {
// The edge-value tables of tests/data/native_values.sql.
const char* const nativeDatabase = "orvessa_native";

// This is the usual test login with only the database swapped.
ConnectionSettings nativeLogin()
{
    ConnectionSettings login = testLogin();
    login.database = QString::fromLatin1(nativeDatabase);
    return login;
}

// Every row of a result as UTF-8 values, null as "<null>".
QList<QByteArrayList> readAll(RecordSet rows)
{
    // The record set is taken by value and read to its end.
    QList<QByteArrayList> result;
    while (!rows.eof()) {
        QByteArrayList row;
        for (int i = 0; i < rows.fieldCount(); ++i)
            row.append(rows.isNull(i) ? QByteArray("<null>") : rows.utf8(i).toByteArray());
        result.append(row);
        rows.MoveNext();
    }
    return result;
}

QString quoted(const QString& name)
{
    // Backticks inside the name are doubled, so odd`name becomes `odd``name`.
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``"))
        + QLatin1Char('`');
}

// The server's own text of a column: BIT values as this layer writes raw
// bytes (BIT(1) as its digit, wider ones as "0x" and two hex digits a byte).
QString serverText(const QString& column)
{
    // Only the columns b1, b8 and b64 get special expressions. LPAD pads the hex to two digits per
    // byte, 2 for 8 bits and 16 for 64.
    static const QMap<QString, QString> bits = {
        {"b1", "CAST(b1 + 0 AS CHAR)"},
        {"b8", "CONCAT('0x', LPAD(HEX(b8), 2, '0'))"},
        {"b64", "CONCAT('0x', LPAD(HEX(b64), 16, '0'))"},
    };
    return bits.value(column, QStringLiteral("CAST(%1 AS CHAR)").arg(quoted(column)));
}
}

class TestNativeValues : public QObject {
    Q_OBJECT

private slots:
    void valuesReadAsTheServerWritesThem()
    {
        Connection connection;
        connection.setCursorLocation(Ado::adUseClient);
        connection.Open(ConnectionString(nativeLogin()));
        for (const QString table : {"edge_double", "edge_float", "edge_integer", "edge_date",
                                    "edge_time", "edge_declared", "edge view", "edge_shaped",
                                    "edge shaped view"}) {
            // This statement is used only for its column names and is closed before the rows are
            // read.
            RecordSet columns = connection.Execute(SelectStatement(table));
            QStringList casts;
            for (int i = 0; i < columns.fieldCount(); ++i)
                casts.append(serverText(columns.fieldName(i)));
            columns.Close();
            const QString order = QStringLiteral(" ORDER BY id");
            const auto read = readAll(connection.Execute(QStringLiteral("SELECT * FROM ") + quoted(table) + order));
            // The same ORDER BY keeps the two results row-aligned.
            const auto expected = readAll(connection.Execute(QStringLiteral("SELECT ") + casts.join(',')
                                                             + QStringLiteral(" FROM ") + quoted(table) + order));
            QCOMPARE(read.size(), expected.size());
            // More than two rows are required, so an empty or near-empty table cannot pass by
            // accident.
            QVERIFY2(read.size() > 2, qPrintable(table));
            for (qsizetype r = 0; r < read.size(); ++r)
                QCOMPARE(read[r].join('|'), expected[r].join('|'));
        }
    }

    void textOfSingleValues()
    {
        // Values no table can hold, and the layout's turning points.
        char out[nativeTextBytes];
        // formatNative and formatZeroDate return the length written into out.
        const auto text = [&](int length) { return QByteArray(out, length); };
        SQL_TIMESTAMP_STRUCT t{9999, 12, 31, 23, 59, 59, 999999000};
        QCOMPARE(text(formatNative(NativeKind::timestamp, &t, 6, out)), "9999-12-31 23:59:59.999999");
        // With precision 1, the fraction of 999999 microseconds is cut to ".9", not rounded up.
        QCOMPARE(text(formatNative(NativeKind::timestamp, &t, 1, out)), "9999-12-31 23:59:59.9");
        QCOMPARE(text(formatZeroDate(NativeKind::timestamp, 3, out)), "0000-00-00 00:00:00.000");
        QCOMPARE(text(formatZeroDate(NativeKind::date, 0, out)), "0000-00-00");
        const qint64 lowest = std::numeric_limits<qint64>::min();
        // The lowest int64 cannot be negated, so it checks the sign handling.
        QCOMPARE(text(formatNative(NativeKind::signedInteger, &lowest, 0, out)), "-9223372036854775808");
    }
};

QTEST_GUILESS_MAIN(TestNativeValues)
#include "test_native_values.moc"
