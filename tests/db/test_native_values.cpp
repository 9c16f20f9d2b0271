#include "test_db.h"

#include "db/connection.h"
#include "db/native_text.h"
#include "db/table_text.h"

#include <QTest>

namespace {
// The edge-value tables of tests/data/native_values.sql.
const char* const nativeDatabase = "orvessa_native";

ConnectionSettings nativeLogin()
{
    ConnectionSettings login = testLogin();
    login.database = QString::fromLatin1(nativeDatabase);
    return login;
}

// Every row of a result as UTF-8 values, null as "<null>".
QList<QByteArrayList> readAll(RecordSet rows)
{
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
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``"))
        + QLatin1Char('`');
}

// The server's own text of a column: BIT values as this layer writes raw
// bytes (BIT(1) as its digit, wider ones as "0x" and two hex digits a byte).
QString serverText(const QString& column)
{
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
                                    "edge_time", "edge_declared", "edge view"}) {
            RecordSet columns = connection.Execute(SelectStatement(table));
            QStringList casts;
            for (int i = 0; i < columns.fieldCount(); ++i)
                casts.append(serverText(columns.fieldName(i)));
            columns.Close();
            const QString order = QStringLiteral(" ORDER BY id");
            const auto read = readAll(connection.Execute(QStringLiteral("SELECT * FROM ") + quoted(table) + order));
            const auto expected = readAll(connection.Execute(QStringLiteral("SELECT ") + casts.join(',')
                                                             + QStringLiteral(" FROM ") + quoted(table) + order));
            QCOMPARE(read.size(), expected.size());
            QVERIFY2(read.size() > 2, qPrintable(table));
            for (qsizetype r = 0; r < read.size(); ++r)
                QCOMPARE(read[r].join('|'), expected[r].join('|'));
        }
    }

    void textOfSingleValues()
    {
        // Values no table can hold, and the layout's turning points.
        char out[nativeTextBytes];
        const auto text = [&](int length) { return QByteArray(out, length); };
        QCOMPARE(text(formatDouble(-0.0, out)), "-0");
        QCOMPARE(text(formatDouble(1e15, out)), "1e15");
        QCOMPARE(text(formatDouble(999999999999999, out)), "999999999999999");
        QCOMPARE(text(formatDouble(1234567890123456.8, out)), "1234567890123456.8");
        QCOMPARE(text(formatDouble(-1.2345678901234567e-15, out)), "-0.0000000000000012345678901234568");
        QCOMPARE(text(formatDouble(1e-15, out)), "0.000000000000001");
        QCOMPARE(text(formatDouble(9.5e-16, out)), "9.5e-16");
        QCOMPARE(text(formatDouble(-2.2250738585072014e-308, out)), "-2.2250738585072014e-308");
        QCOMPARE(text(formatFloat(16777217.0f, out)), "16777200");
        QCOMPARE(text(formatFloat(-3.4028235e38f, out)), "-3.40282e38");
        QCOMPARE(text(formatFloat(1e-10f, out)), "0.0000000001");
        QCOMPARE(text(formatFloat(0.0f, out)), "0");
        SQL_TIMESTAMP_STRUCT t{9999, 12, 31, 23, 59, 59, 999999000};
        QCOMPARE(text(formatNative(NativeKind::timestamp, &t, 6, out)), "9999-12-31 23:59:59.999999");
        QCOMPARE(text(formatNative(NativeKind::timestamp, &t, 1, out)), "9999-12-31 23:59:59.9");
        QCOMPARE(text(formatZeroDate(NativeKind::timestamp, 3, out)), "0000-00-00 00:00:00.000");
        QCOMPARE(text(formatZeroDate(NativeKind::date, 0, out)), "0000-00-00");
        const qint64 year = 0;
        QCOMPARE(text(formatNative(NativeKind::year, &year, 0, out)), "0000");
    }
};

QTEST_GUILESS_MAIN(TestNativeValues)
#include "test_native_values.moc"
