// The table list and the table extraction called as the pages call them,
// but without a page: a trap that records its reports, plain hooks.
#include "test_catalog.h"
#include "test_db.h"

#include "convert/convert_to_xml.h"
#include "convert/measured_lines.h"
#include "db/table_extraction.h"
#include "db/table_list.h"
#include "db/table_text.h"
#include "preview/document_sink.h"
#include "preview/preview_document.h"

#include <QTest>

namespace {
struct Report {
    int step;
    QString description;
};

// One handler's worth of trap, data-access objects and hooks.
struct Run {
    Run()
        : trap(QStringLiteral("in test "),
               [this](const QString& description, const QString&, int step) {
                   reports.append({step, description});
               }),
          db(trap, {})
    {
        hooks.yield = [this] { ++yields; };
        hooks.progress = [this](double percent) { progress.append(percent); };
    }

    QList<int> steps() const
    {
        QList<int> numbers;
        for (const Report& r : reports)
            numbers.append(r.step);
        return numbers;
    }

    std::optional<QStringList> list(const ConnectionSettings& login = testLogin())
    {
        return ListTables(trap, db, [login] { return ConnectionString(login); }, hooks);
    }

    bool read(const QString& table, const ConnectionSettings& login = testLogin())
    {
        return ReadTable(trap, db, [login] { return ConnectionString(login); }, table, hooks,
                         text, &measured);
    }

    QList<Report> reports;
    StepTrap trap;
    DataAccess db;
    ReadHooks hooks;
    int yields = 0;
    QList<double> progress;
    QByteArray text;
    MeasuredLines measured;
};

class TextSink : public XmlSink {
public:
    void clear() override { text.clear(); }
    void append(QByteArrayView utf8) override { text += utf8; }
    QByteArray text;
};

// Converts under the default options, the use-row-tags flag switching now
// and then, inside rows too, so that measured rows are also written as text.
void convert(const QByteArray& text, const MeasuredLines& measured, XmlSink& sink)
{
    int reads = 0;
    XmlOptionReaders options{[] { return QStringLiteral(","); }, [] { return QStringLiteral("XML"); },
                             [] { return QStringLiteral("row"); }, [] { return true; },
                             [&] { return ++reads % 101 < 60; }};
    ConversionHooks hooks{[](double) {}, [] {}, [](bool) {}};
    StepTrap trap(QString(), [](const QString& description, const QString&, int) { QFAIL(qPrintable(description)); });
    ConvertToXml(text, options, sink, hooks, trap, ConversionSteps::applyChanges, measured);
}
}

class TestTableReading : public QObject {
    Q_OBJECT

private slots:
    void tableList()
    {
        Run run;
        QCOMPARE(run.list(), testTableNames());
        QCOMPARE(run.yields, testTableNames().size());
        QVERIFY(run.reports.isEmpty());

        ConnectionSettings empty = testLogin();
        empty.database = emptyTestDatabase();
        Run none;
        QCOMPARE(none.list(empty), QStringList());
        QVERIFY(none.reports.isEmpty());

        // A login that may list but not read still lists every table.
        Run limited;
        QCOMPARE(limited.list(noReadLogin()), testTableNames());

        // A failed check is silent and ends the handler.
        ConnectionSettings bad = testLogin();
        bad.password = QStringLiteral("wrong");
        Run refused;
        QCOMPARE(refused.list(bad), std::nullopt);
        QVERIFY(refused.reports.isEmpty());
    }

    void tableListFailuresAfterTheCheck()
    {
        // The login values change between the check and the opening: each
        // step that needs the connection is reported, and the list is empty.
        Run run;
        int calls = 0;
        const auto names = ListTables(
            run.trap, run.db,
            [&] {
                ConnectionSettings login = testLogin();
                if (++calls > 1)
                    login.password = QStringLiteral("changed");
                return ConnectionString(login);
            },
            run.hooks);
        QCOMPARE(names, QStringList());
        QCOMPARE(run.steps(), QList<int>({108, 110, 112, 122, 124}));
        QVERIFY(run.reports[0].description.contains(QStringLiteral("denied")));
        QCOMPARE(run.yields, 0);
    }

    void tableExtraction()
    {
        Run run;
        QVERIFY(run.read(QStringLiteral("worked")));
        QCOMPARE(run.text, QByteArray("id,name\r\n1,apple\r\n2,pear"));
        QCOMPARE(run.progress, QList<double>({50.0, 100.0}));
        QCOMPARE(run.yields, 4);  // one per value
        QVERIFY(run.reports.isEmpty());

        // Names that need quoting in the statement, a table without rows.
        Run odd;
        QVERIFY(odd.read(QStringLiteral("odd`name")));
        QCOMPARE(odd.text, QByteArray("id,v\r\n1,odd"));
        Run empty;
        QVERIFY(empty.read(QStringLiteral("empty_table")));
        QCOMPARE(empty.text, QByteArray("id,name"));
        QVERIFY(empty.progress.isEmpty());
    }

    void preparedRowsGiveTheValueByValueText()
    {
        // The fetching thread's rows against the same table read one value at
        // a time: quotes, commas, line breaks, nulls, dates of all zeros,
        // names needing quotes, and long texts read whole.
        ConnectionSettings native = testLogin();
        native.database = QStringLiteral("orvessa_native");
        const QList<std::pair<ConnectionSettings, QString>> tables = {
            {testLogin(), "big"},         {testLogin(), "special_chars"},
            {testLogin(), "nulls"},       {testLogin(), "typed"},
            {testLogin(), "unicode"},     {testLogin(), "binaries"},
            {testLogin(), "order items"}, {native, "edge_date"},
            {native, "edge_integer"},     {native, "edge shaped view"},
        };
        int prepared = 0;
        qint64 measured = 0;
        for (const auto& [login, table] : tables) {
            Run run;
            const bool read = run.read(table, login);
            QVERIFY2(read, qPrintable(table + (run.reports.isEmpty() ? QString() : run.reports[0].description)));
            QVERIFY(run.reports.isEmpty());

            Connection connection;
            connection.setCursorLocation(Ado::adUseClient);
            connection.Open(ConnectionString(login));
            RecordSet rows = connection.Execute(SelectStatement(table));
            QByteArray expected;
            for (int i = 0; i < rows.fieldCount(); ++i) {
                AppendField(expected, rows.fieldName(i).toUtf8());
                expected.append(i + 1 < rows.fieldCount() ? "," : "\r\n");
            }
            for (; !rows.eof(); rows.MoveNext()) {
                prepared += !rows.preparedLine().isNull();
                for (int i = 0; i < rows.fieldCount(); ++i) {
                    AppendField(expected, NullToText(rows.isNull(i), rows.utf8(i), ""));
                    expected.append(i + 1 < rows.fieldCount() ? "," : "\r\n");
                }
            }
            expected.chop(2);
            QCOMPARE(run.text, expected);

            // The lines measured while they were read make the document that
            // reading them again makes.
            TextSink whole;
            convert(run.text, {}, whole);
            PreviewDocument document;
            DocumentSink sink(document);
            convert(run.text, run.measured, sink);
            sink.push();
            QCOMPARE(document.toUtf8(), whole.text);
            QCOMPARE(document.lineCount(), whole.text.count('\n') + 1);
            QCOMPARE(document.utf16Size(), QString::fromUtf8(whole.text).size());
            measured += run.measured.count();
        }
        QVERIFY(prepared > 40000);  // the path was taken, not only its fallback
        QVERIFY(measured > 40000);
    }

    void longValuesInBlocks()
    {
        // TEXT and a VARCHAR too wide to bind whole, over several blocks:
        // values on both sides of their buffers, quotes, line breaks, nulls.
        Connection server;
        server.Open(testConnectionString());
        server.Execute(QStringLiteral("DROP TABLE IF EXISTS long_rows"));
        server.Execute(QStringLiteral(
            "CREATE TABLE long_rows (id INT NOT NULL PRIMARY KEY, t TEXT NULL, "
            "v VARCHAR(16383) CHARACTER SET latin1 NOT NULL) DEFAULT CHARSET = utf8mb4"));
        server.Execute(QStringLiteral(
            "INSERT INTO long_rows SELECT seq, IF(seq % 7 = 0, NULL, REPEAT('ab,\"c\r\n', seq % 700)), "
            "REPEAT('é', seq % 3000) FROM seq_1_to_2500"));
        Run run;
        const bool read = run.read(QStringLiteral("long_rows"));
        server.Execute(QStringLiteral("DROP TABLE long_rows"));
        QVERIFY(read);
        QVERIFY(run.reports.isEmpty());
        QByteArray expected = "id,t,v";
        for (int n = 1; n <= 2500; ++n) {
            expected += "\r\n" + QByteArray::number(n) + ',';
            if (n % 7)
                AppendField(expected, QByteArray("ab,\"c\r\n").repeated(n % 700));
            expected += ',' + QByteArray("é").repeated(n % 3000);
        }
        QCOMPARE(run.text, expected);
    }

    void extractionFailuresUnderTheirSteps()
    {
        ConnectionSettings bad = testLogin();
        bad.password = QStringLiteral("wrong");
        Run refused;
        QVERIFY(!refused.read(QStringLiteral("worked"), bad));
        QCOMPARE(refused.steps(), QList<int>{118});
        QVERIFY(refused.text.isEmpty());

        Run limited;
        QVERIFY(!limited.read(QStringLiteral("secret"), noReadLogin()));
        QCOMPARE(limited.steps(), QList<int>{120});
        QVERIFY(limited.reports[0].description.contains(QStringLiteral("secret")));
        QVERIFY(limited.text.isEmpty());

        Run missing;
        QVERIFY(!missing.read(QStringLiteral("no_such_table")));
        QCOMPARE(missing.steps(), QList<int>{120});

        // Without a connection object every step that needs it says so.
        Run lost;
        lost.db.connection.reset();
        QVERIFY(!lost.read(QStringLiteral("worked")));
        QCOMPARE(lost.steps(), QList<int>({110, 112, 114, 116, 118}));
        QCOMPARE(lost.reports[4].description,
                 QStringLiteral("The connection object does not exist."));
    }
};

QTEST_MAIN(TestTableReading)
#include "test_table_reading.moc"
