/*
 * Tests the Connection and RecordSet layer against the live test database, plus connection-string
 * building, which needs no server. The namespace helpers are shared by every test: Open sets the
 * cursor location and then opens the connection, readAll walks a result to its end, and
 * failureState turns an expected OdbcError into its SQLSTATE. The tests cover quoting in the
 * connection text, the localhost socket route, failed logins, rows read through client and server
 * cursors, null against empty, text, binary and number round trips, the error state each misuse
 * gives, timeouts, wait handlers and a server stopped mid-query. Rows marked _data feed the test
 * of the same name without the suffix.
 */
#include "test_db.h"

#include "db/connection.h"
#include "db/connection_string.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Every row of a statement's result, values as text, null as "<null>".
QList<QStringList> readAll(Connection& connection, const QString& statement)
{
    // Reads from the current row until eof, so a record set that was already moved gives only its
    // remaining rows. value(i) is an optional that is empty for SQL NULL, which is why nulls
    // become "<null>" and stay apart from empty strings.
    RecordSet rows = connection.Execute(statement);
    QList<QStringList> result;
    while (!rows.eof()) {
        QStringList row;
        for (int i = 0; i < rows.fieldCount(); ++i)
            row.append(rows.value(i).value_or(QStringLiteral("<null>")));
        result.append(row);
        rows.MoveNext();
    }
    return result;
}

// Opens with a client-side cursor unless told otherwise, unlike a bare Connection, whose default
// is adUseServer. The cursor location is set before Open is called.
struct Open {
    explicit Open(const ConnectionSettings& login = testLogin(), int cursorLocation = Ado::adUseClient)
    {
        connection.setCursorLocation(cursorLocation);
        connection.Open(ConnectionString(login));
    }
    Connection connection;
};

// Runs a call that must fail and gives the SQLSTATE it failed with.
template <typename Call>
QString failureState(Call call)
{
    // Only an OdbcError is caught, so any other exception still escapes to the test. A call that
    // returns normally gives the "<no failure>" text that many checks compare against.
    try {
        call();
    } catch (const OdbcError& e) {
        return e.sqlState();
    }
    return QStringLiteral("<no failure>");
}
}

class TestConnection : public QObject {
    Q_OBJECT

private slots:
    // The text is the fixed DRIVER pair followed by SERVER, USER, PASSWORD, DATABASE and PORT in
    // that order, each ending in ";" even when the value is empty. The fields map in the order
    // server, user, password, database, port. In the quoting case, "{db" becomes "{{db}" and "p}"
    // becomes "{p}}}": a brace pair is wrapped around the value and each "}" inside it is doubled.
    void connectionStringText()
    {
        QCOMPARE(ConnectionString({}),
                 QStringLiteral("DRIVER={MySQL ODBC 5.1 Driver};SERVER=;USER=;PASSWORD=;DATABASE=;PORT=;"));
        QCOMPARE(ConnectionString({"db.example", "ann", "secret", "shop", "3306"}),
                 QStringLiteral("DRIVER={MySQL ODBC 5.1 Driver};SERVER=db.example;USER=ann;"
                                "PASSWORD=secret;DATABASE=shop;PORT=3306;"));
        // "=" and an inner "{" cannot end a pair and stay bare; ";", "}" and a
        // leading "{" would, so those values go in braces with "}" doubled.
        QCOMPARE(ConnectionString({"a=b", "x{y", "pa;ss}w{x", "{db", "p}"}),
                 QStringLiteral("DRIVER={MySQL ODBC 5.1 Driver};SERVER=a=b;USER=x{y;"
                                "PASSWORD={pa;ss}}w{x};DATABASE={{db};PORT={p}}};"));
        // Blanks are kept as typed.
        QCOMPARE(ConnectionString({" host ", "", " ", "", ""}),
                 QStringLiteral("DRIVER={MySQL ODBC 5.1 Driver};SERVER= host ;USER=;PASSWORD= ;"
                                "DATABASE=;PORT=;"));
    }

    // "localhost" reaches a server's socket where there is one, whatever the
    // port, and goes by TCP where there is none; other names never do.
    void localhostMeansThisMachine_data()
    {
        // Each row names the server, the socket path put in place for that row and the port to log
        // in on.
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("socket");
        QTest::addColumn<QString>("port");
        const QString socket = testLoginValue(QStringLiteral("SOCKET"));
        // Port "1" has no listener, so this login can only succeed by going through the socket.
        QTest::newRow("socket") << "localhost" << socket << "1";
        // A path with ".none" added names no socket, so the login has to use TCP on the real port.
        QTest::newRow("no socket") << "localhost" << socket + ".none" << testLogin().port;
        // The path in this variable is given as the socket, and the expected results treat this
        // row like the TCP rows, with no SOCKET pair and no localhost user.
        QTest::newRow("a file") << "localhost" << qEnvironmentVariable("ORVESSA_TEST_DB") << testLogin().port;
        // A server name other than "localhost" never takes the socket route, even when the socket
        // exists.
        QTest::newRow("another name") << "127.0.0.1" << socket << testLogin().port;
    }

    void localhostMeansThisMachine()
    {
        QFETCH(QString, server);
        QFETCH(QString, socket);
        QFETCH(QString, port);
        // The local socket setting is shared by the whole process, so its usual value is saved
        // here and put back right after Open. The tests that run later then see it unchanged.
        const QString usual = localServerSocket();
        setLocalServerSocket(socket);
        ConnectionSettings login = testLogin();
        login.server = server;
        login.port = port;
        // The text is built while the row's socket is set, because ConnectionString is what
        // decides whether a SOCKET pair is added.
        const QString text = ConnectionString(login);
        Open open(login);
        setLocalServerSocket(usual);
        // The server sees a socket's client as coming from localhost.
        const QString from = readAll(open.connection, QStringLiteral("SELECT USER()")).value(0).value(0);
        // Only the "socket" row, the one with port "1", should connect as a localhost client.
        QCOMPARE(from.endsWith(QStringLiteral("@localhost")), port == QLatin1String("1"));
        // When the socket is chosen, its pair comes straight after PORT, and the text ends with
        // it.
        QCOMPARE(text.endsWith(QStringLiteral(";PORT=%1;SOCKET=%2;").arg(port, socket)), port == QLatin1String("1"));
    }

    // Each password needs brace quoting in the connection text. A real login with it shows that
    // the driver reads the quoted value back exactly as typed.
    void specialPasswordsConnect()
    {
        Open admin;
        const ConnectionSettings login = testLogin();
        for (const QString& password : {QStringLiteral("pa;ss}w{x"), QStringLiteral("{lead=}}"),
                                        QStringLiteral("a=b{c")}) {
            QString quoted = password;
            // Single quotes are doubled so the password stays one SQL string literal.
            quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
            // CREATE OR REPLACE lets each pass of the loop reuse the same user name.
            admin.connection.Execute(
                QStringLiteral("CREATE OR REPLACE USER 'brace'@'%' IDENTIFIED BY '%1'").arg(quoted));
            // Only SELECT on `worked` is granted, and that is all the login below reads.
            admin.connection.Execute(
                QStringLiteral("GRANT SELECT ON `%1`.`worked` TO 'brace'@'%'").arg(login.database));
            ConnectionSettings brace = login;
            brace.user = QStringLiteral("brace");
            brace.password = password;
            Open user(brace);
            QCOMPARE(readAll(user.connection, QStringLiteral("SELECT name FROM worked")),
                     (QList<QStringList>{{"apple"}, {"pear"}}));
        }
        admin.connection.Execute(QStringLiteral("DROP USER 'brace'@'%'"));
    }

    // CheckConnection takes a callable that produces the connection text and answers with a bool
    // instead of throwing.
    void checkConnection()
    {
        const ConnectionSettings good = testLogin();
        QVERIFY(CheckConnection([&] { return ConnectionString(good); }));

        // The login is taken by value, so each check gets its own copy of the edited settings.
        const auto fails = [](ConnectionSettings login) {
            return !CheckConnection([&] { return ConnectionString(login); });
        };
        ConnectionSettings bad = good;
        bad.password = QStringLiteral("wrong");
        QVERIFY(fails(bad));
        bad = good;
        bad.database = QStringLiteral("no_such_database");
        QVERIFY(fails(bad));
        bad = good;
        bad.server = QStringLiteral("no-such-host.invalid");
        QVERIFY(fails(bad));
        bad = good;
        bad.port = QStringLiteral("1");  // nothing listens there
        QVERIFY(fails(bad));
        bad = good;
        bad.port = QStringLiteral("abc");
        QVERIFY(fails(bad));
        // With empty settings every pair is blank, as in connectionStringText.
        QVERIFY(fails({}));
        // A failure while reading the login values counts as a failed check.
        QVERIFY(!CheckConnection([]() -> QString { throw std::runtime_error("no page"); }));
    }

    // A client-side cursor holds the whole result, so RecordCount is exact here.
    void countsAndNames()
    {
        Open client;
        RecordSet tables = client.connection.Execute(QStringLiteral("SHOW TABLES;"));
        QCOMPARE(tables.RecordCount(), 11);
        QCOMPARE(tables.fieldCount(), 1);
        // The server names the single column of SHOW TABLES as "Tables_in_" followed by the
        // database name.
        QCOMPARE(tables.fieldName(0), QStringLiteral("Tables_in_") + testLogin().database);
        QStringList names;
        // Exactly 11 moves reach eof, which shows that the count and the rows agree.
        for (qint64 k = 0; k < 11; ++k) {
            names.append(tables.text(0).toString());
            tables.MoveNext();
        }
        QVERIFY(tables.eof());
        // The list includes a name with a backtick and a name with a space, which the statements
        // below have to quote.
        QCOMPARE(names, QStringList({"big", "binaries", "empty_table", "nulls", "odd`name",
                                     "order items", "secret", "special_chars", "typed", "unicode",
                                     "worked"}));
        tables.Close();

        RecordSet items;
        // This Open form takes a cursor type and a lock type; the count stays exact because the
        // connection uses a client cursor.
        items.Open(QStringLiteral("SELECT * FROM `order items`;"), client.connection,
                   Ado::adOpenDynamic, Ado::adLockOptimistic);
        QCOMPARE(items.RecordCount(), 2);
        QCOMPARE(items.fieldCount(), 2);
        QCOMPARE(items.fieldName(0), QStringLiteral("order id"));
        QCOMPARE(items.fieldName(1), QStringLiteral("item name"));
        QCOMPARE(items.text(1), u"bolt");
        // The same record set runs its query again after Close.
        items.Close();
        // Inside a backtick-quoted name, a backtick is written twice.
        items.Open(QStringLiteral("SELECT * FROM `odd``name`;"), client.connection,
                   Ado::adOpenDynamic, Ado::adLockOptimistic);
        QCOMPARE(items.RecordCount(), 1);
        QCOMPARE(items.text(1), u"odd");

        // Even with no rows, the result still gives its column count and names.
        RecordSet empty = client.connection.Execute(QStringLiteral("SELECT * FROM empty_table"));
        QCOMPARE(empty.RecordCount(), 0);
        QVERIFY(empty.eof());
        QCOMPARE(empty.fieldCount(), 2);
        QCOMPARE(empty.fieldName(1), QStringLiteral("name"));

        // A server-side cursor does not know the count, but reads the same rows.
        Open server(testLogin(), Ado::adUseServer);
        // -1 is the count reported when the cursor cannot know it.
        QCOMPARE(server.connection.Execute(QStringLiteral("SELECT * FROM worked")).RecordCount(), -1);
        QCOMPARE(readAll(server.connection, QStringLiteral("SELECT * FROM worked")),
                 (QList<QStringList>{{"1", "apple"}, {"2", "pear"}}));
    }

    // In `nulls`, the first row has every column after id set to NULL. The second row holds an
    // empty string, 0 and, when the fourth column is selected, another empty string. The third row
    // holds "x". Each check runs once per statement, because the two statements read rows in
    // different ways.
    void nullIsNotEmpty()
    {
        Open open;
        // With a TEXT column the rows are read one by one, without it in blocks.
        for (const QString& statement : {QStringLiteral("SELECT * FROM nulls"),
                                         QStringLiteral("SELECT id, txt, num FROM nulls")}) {
            RecordSet rows = open.connection.Execute(statement);
            const int columns = rows.fieldCount();
            // The loop starts at 1 so the non-null id column is skipped.
            for (int i = 1; i < columns; ++i) {
                QVERIFY(rows.isNull(i));
                QCOMPARE(rows.value(i), std::nullopt);
                // text() gives empty for NULL as well, so only isNull and value() can tell NULL
                // from "".
                QVERIFY(rows.text(i).isEmpty());
            }
            rows.MoveNext();
            QCOMPARE(rows.value(1), QString());
            QVERIFY(!rows.isNull(1));
            QCOMPARE(rows.value(2), QStringLiteral("0"));
            // Only the SELECT * form has a fourth column.
            if (columns == 4)
                QCOMPARE(rows.value(3), QString());
            rows.MoveNext();
            QCOMPARE(rows.value(1), QStringLiteral("x"));
            rows.MoveNext();
            QVERIFY(rows.eof());
        }
    }

    void textArrivesIntact()
    {
        Open open;
        // Commas, quotes, CR, LF, CRLF, markup characters and apostrophes all come back unchanged.
        QCOMPARE(readAll(open.connection, QStringLiteral("SELECT val FROM special_chars ORDER BY id")),
                 (QList<QStringList>{{"a,b"}, {"say \"hi\""}, {"cr\rhere"}, {"lf\nhere"},
                                     {"crlf\r\nhere"}, {"a & b < c > d"}, {"it's"}}));

        const QString longText = QStringLiteral("😀é漢").repeated(20000);
        // Each repeat is 9 UTF-8 bytes, so longText is 180000 bytes, or 80000 UTF-16 units,
        // because the emoji is a surrogate pair. The last row shows that an empty long value reads
        // as "", not as NULL. The next query's VARCHAR(10) holds ten emoji, which are 40 UTF-8
        // bytes, so its bound buffer has to be sized in bytes, not characters.
        QCOMPARE(readAll(open.connection, QStringLiteral("SELECT txt, longtxt FROM unicode ORDER BY id")),
                 (QList<QStringList>{{"café crème", "Ünïcödé ß"},
                                     {"日本語テキスト", "中文 한국어"},
                                     {"😀 emoji 🎉", longText},
                                     {"😀😀😀😀😀😀😀😀😀😀", ""}}));
        // Without the long column: bound buffers, ten emoji in VARCHAR(10).
        QCOMPARE(readAll(open.connection, QStringLiteral("SELECT txt FROM unicode WHERE id = 4")),
                 (QList<QStringList>{{"😀😀😀😀😀😀😀😀😀😀"}}));
        // A leading byte-order mark is a character of the value like any other.
        QCOMPARE(readAll(open.connection,
                         QStringLiteral("SELECT CONVERT(X'EFBBBF626F6D' USING utf8mb4), "
                                        "CAST(CONVERT(X'EFBBBF626F6D' USING utf8mb4) AS CHAR(100000))")),
                 (QList<QStringList>{{QStringLiteral("\uFEFFbom"), QStringLiteral("\uFEFFbom")}}));
    }

    // Binary values are read as "0x" followed by two uppercase hex digits for each byte. An empty
    // value gives "", with no "0x".
    void binaryAsHex()
    {
        Open open;
        // 30000 repeats of two bytes make a 60000-byte blob, so the expected text is 120002
        // characters long.
        const QString big = QStringLiteral("0x") + QStringLiteral("00A5").repeated(30000);
        const QList<QStringList> expected{{"0x00FF10", "0x0001FEFF"}, {"", ""},
                                          {"<null>", "<null>"}, {"0xABCD", big}};
        QCOMPARE(readAll(open.connection, QStringLiteral("SELECT vb, bl FROM binaries ORDER BY id")),
                 expected);
        // Without the blob column the same values are read a different way, and they must not
        // change.
        QCOMPARE(readAll(open.connection, QStringLiteral("SELECT vb FROM binaries ORDER BY id")),
                 (QList<QStringList>{{"0x00FF10"}, {""}, {"<null>"}, {"0xABCD"}}));
        // Row 2 holds the empty binary value.
        RecordSet rows = open.connection.Execute(QStringLiteral("SELECT vb FROM binaries WHERE id = 2"));
        // An empty binary value is not NULL.
        QVERIFY(!rows.isNull(0));
    }

    // Decimals keep their declared scale, as in "12.50", and dates and datetimes read in ISO form.
    // 9007199254740993 is 2^53+1, which a double cannot hold, so it shows that the integer is
    // never routed through floating point.
    void numbersAndDatesAsText()
    {
        Open open;
        QCOMPARE(readAll(open.connection, QStringLiteral("SELECT * FROM typed ORDER BY id")),
                 (QList<QStringList>{
                     {"1", "12.50", "2024-01-31", "2024-01-31 13:45:00", "0.25", "9007199254740993"},
                     {"2", "-0.05", "1999-12-31", "2000-02-29 00:00:01", "-1.5", "-42"}}));
        // A single bit reads as a digit, wider bit fields as bytes.
        open.connection.Execute(QStringLiteral("CREATE TEMPORARY TABLE bits (one BIT(1), eight BIT(8))"));
        // In BIT(8), b'1' is the byte 0x01, which gives "0x01"; BIT(1) values read as "0" or "1".
        open.connection.Execute(
            QStringLiteral("INSERT INTO bits VALUES (b'1', b'10100101'), (b'0', b'1'), (NULL, NULL)"));
        QCOMPARE(readAll(open.connection, QStringLiteral("SELECT * FROM bits")),
                 (QList<QStringList>{{"1", "0xA5"}, {"0", "0x01"}, {"<null>", "<null>"}}));
    }

    // `big` is read row by row through a client cursor, which checks that blocks or buffers drop
    // and repeat no rows across all 40000.
    void bigTableReadCompletely()
    {
        Open open;
        RecordSet rows;
        rows.Open(QStringLiteral("SELECT * FROM `big`;"), open.connection, Ado::adOpenDynamic,
                  Ado::adLockOptimistic);
        QCOMPARE(rows.RecordCount(), 40000);
        QCOMPARE(rows.fieldCount(), 8);
        const QDate start(2000, 1, 1);
        for (int n = 1; n <= 40000; ++n) {
            QVERIFY(!rows.eof());
            // The expected row rebuilds each column from n. For n = 10 it is "10", "C000010",
            // "name 10", "10", "2.50", "2000-01-11", "<null>" (every tenth note is NULL) and "0".
            const QStringList expected{
                QString::number(n),
                QStringLiteral("C%1").arg(n, 6, 10, QLatin1Char('0')),
                QStringLiteral("name %1").arg(n),
                QString::number(n % 97),
                QString::number((n % 1000) / 4.0, 'f', 2),
                start.addDays(n % 3650).toString(Qt::ISODate),
                n % 10 == 0 ? QStringLiteral("<null>") : QStringLiteral("note-%1").arg(n * 7 % 1000),
                QString::number(n % 2)};
            QStringList row;
            for (int i = 0; i < 8; ++i)
                row.append(rows.value(i).value_or(QStringLiteral("<null>")));
            // QCOMPARE runs only on a mismatch, so equal rows skip the macro and a failing row
            // still prints both versions.
            if (row != expected)
                QCOMPARE(row, expected);
            rows.MoveNext();
        }
        QVERIFY(rows.eof());
    }

    void failuresCarryTheDriverState()
    {
        Open open;
        try {
            open.connection.Execute(QStringLiteral("SELECT * FROM `no_such_table`;"));
            QFAIL("no failure");
        } catch (const OdbcError& e) {
            // 42S02 is the ODBC state for a missing base table. The description also carries the
            // server's message, which names the table.
            QCOMPARE(e.sqlState(), QStringLiteral("42S02"));
            QVERIFY2(e.description().contains(QStringLiteral("no_such_table")), qPrintable(e.description()));
        }
        // A syntax error gives 42000.
        QCOMPARE(failureState([&] { open.connection.Execute(QStringLiteral("SELEC 1")); }),
                 QStringLiteral("42000"));
        // The connection is still usable.
        QCOMPARE(readAll(open.connection, QStringLiteral("SELECT 1")), QList<QStringList>{{"1"}});

        ConnectionSettings bad = testLogin();
        bad.password = QStringLiteral("wrong");
        // The connection is created and opened inside the lambda, so its failure reaches
        // failureState. 28000 is the state for a refused login.
        QCOMPARE(failureState([&] { Open denied(bad); }), QStringLiteral("28000"));

        // The second login lists `secret` but may not read it.
        ConnectionSettings noread = testLogin();
        // This second login comes from the test environment.
        noread.user = testLoginValue(QStringLiteral("NOREAD_USER"));
        noread.password = testLoginValue(QStringLiteral("NOREAD_PASSWORD"));
        Open limited(noread);
        QVERIFY(readAll(limited.connection, QStringLiteral("SHOW TABLES;")).contains(QStringList{"secret"}));
        QCOMPARE(readAll(limited.connection, QStringLiteral("SELECT name FROM worked")).size(), 2);
        // A refused read gives 42000, as a syntax error does.
        QCOMPARE(failureState([&] { limited.connection.Execute(QStringLiteral("SELECT * FROM `secret`;")); }),
                 QStringLiteral("42000"));
    }

    // A failure carries the driver's SQLSTATE, the server's own code and its
    // message. A connection killed meanwhile is met first by the statement
    // that sets the session's time limit anew, and reported as lost.
    void failuresKeepTheServerCode_data()
    {
        // Each expected failure reads "<SQLSTATE> <native code> <message>".
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("killed");
        QTest::addColumn<QString>("failure");
        QTest::newRow("alias twice") << "SELECT 1 FROM worked a, worked a" << false
                                     << "42000 1066 Not unique table/alias: 'a'";
        QTest::newRow("unknown variable") << "SET SESSION no_such_variable = 1" << false
                                          << "HY000 1193 Unknown system variable 'no_such_variable'";
        QTest::newRow("connection killed") << "SELECT 1" << true
                                           << "08S01 2013 Lost connection to server during query";
    }

    void failuresKeepTheServerCode()
    {
        QFETCH(QString, statement);
        QFETCH(bool, killed);
        QFETCH(QString, failure);
        Open open;
        if (killed) {
            // The connection's own server id is read so another connection can kill it.
            const QString id = readAll(open.connection, QStringLiteral("SELECT CONNECTION_ID()")).value(0).value(0);
            // A short-lived second connection issues the KILL, and it is destroyed at the end of
            // this statement.
            Open().connection.Execute(QStringLiteral("KILL ") + id);
            // The timeout is changed so that the next Execute first sets the session's time limit.
            // That statement is the first to meet the dead connection.
            open.connection.setCommandTimeout(5);
        }
        QString got = QStringLiteral("<no failure>");
        try {
            open.connection.Execute(statement);
        } catch (const OdbcError& e) {
            // The message without the driver's and the server's names before it.
            const QString message = e.description().section(u']', -1);
            got = QStringLiteral("%1 %2 %3").arg(e.sqlState()).arg(e.nativeError()).arg(message);
        }
        QCOMPARE(got, failure);
    }

    // A new Connection starts closed, with a server cursor and the layer's default command
    // timeout.
    void objectStates()
    {
        Connection connection;
        QVERIFY(!connection.isOpen());
        QCOMPARE(connection.cursorLocation(), Ado::adUseServer);
        QCOMPARE(connection.commandTimeout(), Ado::defaultCommandTimeout);
        // 08003 means the connection is not open. Execute and Close both give it.
        QCOMPARE(failureState([&] { connection.Execute(QStringLiteral("SELECT 1")); }),
                 QStringLiteral("08003"));
        QCOMPARE(failureState([&] { connection.Close(); }), QStringLiteral("08003"));
        // Cursor location 7 and timeout -1 are out of range and give HY024.
        QCOMPARE(failureState([&] { connection.setCursorLocation(7); }), QStringLiteral("HY024"));
        QCOMPARE(failureState([&] { connection.setCommandTimeout(-1); }), QStringLiteral("HY024"));

        connection.setCursorLocation(Ado::adUseClient);
        connection.Open(testConnectionString());
        QVERIFY(connection.isOpen());
        // Opening an open connection fails, and so does changing the connection timeout once it is
        // open.
        QVERIFY(failureState([&] { connection.Open(testConnectionString()); }) != "<no failure>");
        QVERIFY(failureState([&] { connection.setConnectionTimeout(5); }) != "<no failure>");

        RecordSet closed;
        QVERIFY(!closed.isOpen());
        // A closed record set gives the sequence error HY010 for RecordCount and Close.
        QCOMPARE(failureState([&] { closed.RecordCount(); }), QStringLiteral("HY010"));
        QCOMPARE(failureState([&] { closed.Close(); }), QStringLiteral("HY010"));
        QCOMPARE(failureState([&] {
                     // Cursor type 9 is refused with HY024 before anything else.
                     closed.Open(QStringLiteral("SELECT 1"), connection, 9, Ado::adLockOptimistic);
                 }),
                 QStringLiteral("HY024"));

        // A statement without rows gives a closed record set.
        QVERIFY(!connection.Execute(QStringLiteral("SET @x = 1")).isOpen());

        RecordSet rows = connection.Execute(QStringLiteral("SELECT * FROM worked"));
        // `worked` has two columns, so index 2 and index -1 are both out of range and give 07009.
        QCOMPARE(failureState([&] { rows.text(2); }), QStringLiteral("07009"));
        QCOMPARE(failureState([&] { rows.fieldName(-1); }), QStringLiteral("07009"));
        QCOMPARE(failureState([&] {
                     // A record set that is already open cannot be opened again.
                     rows.Open(QStringLiteral("SELECT 1"), connection, Ado::adOpenDynamic,
                               Ado::adLockOptimistic);
                 }),
                 QStringLiteral("HY010"));
        // `worked` has two rows, so two moves reach eof.
        rows.MoveNext();
        rows.MoveNext();
        QVERIFY(rows.eof());
        // At eof, moving on or reading a field gives 24000, the invalid cursor state.
        QCOMPARE(failureState([&] { rows.MoveNext(); }), QStringLiteral("24000"));
        QCOMPARE(failureState([&] { rows.isNull(0); }), QStringLiteral("24000"));

        // Closing the connection closes its record sets.
        RecordSet open = connection.Execute(QStringLiteral("SELECT * FROM worked"));
        // Every record set of this connection is closed with it, including `rows`, which was
        // already at eof.
        connection.Close();
        QVERIFY(!open.isOpen());
        QVERIFY(!rows.isOpen());
        QCOMPARE(failureState([&] { open.MoveNext(); }), QStringLiteral("HY010"));

        // Moved record sets keep their place.
        connection.Open(testConnectionString());
        RecordSet first = connection.Execute(QStringLiteral("SELECT name FROM worked ORDER BY id"));
        first.MoveNext();
        // The move carries the position on the second row, "pear", and leaves the source closed.
        RecordSet second = std::move(first);
        QCOMPARE(second.text(0), u"pear");
        QVERIFY(!first.isOpen());
    }

    // In read mode a write is refused with 25006, the read-only state, while reads still work.
    void modeAndCommandTimeout()
    {
        Connection reader;
        reader.setMode(Ado::adModeRead);
        reader.Open(testConnectionString());
        QCOMPARE(readAll(reader, QStringLiteral("SELECT name FROM worked WHERE id = 1")),
                 QList<QStringList>{{"apple"}});
        QCOMPARE(failureState([&] { reader.Execute(QStringLiteral("INSERT INTO worked VALUES (3, 'fig')")); }),
                 QStringLiteral("25006"));

        Connection writer;
        writer.setMode(Ado::adModeReadWrite);
        writer.Open(testConnectionString());
        writer.Execute(QStringLiteral("CREATE TEMPORARY TABLE scratch (a INT)"));
        writer.Execute(QStringLiteral("INSERT INTO scratch VALUES (1)"));

        // A statement running past the command timeout is stopped with a failure.
        writer.setCommandTimeout(1);
        // With a one-second limit, SLEEP(20) is stopped with a failure.
        QVERIFY(failureState([&] { writer.Execute(QStringLiteral("SELECT SLEEP(20)")); }) != "<no failure>");
        writer.setCommandTimeout(0);  // no limit
        // With 0 there is no limit; SLEEP(1) completes and returns 0.
        QCOMPARE(readAll(writer, QStringLiteral("SELECT SLEEP(1)")), QList<QStringList>{{"0"}});
    }

    // Open only has the server check the query. It runs when rows are first asked for, here by
    // RecordCount under a one-second limit.
    void openedQueryRunsWhenRowsAreNeeded()
    {
        Open open;
        Connection& connection = open.connection;
        connection.setCommandTimeout(1);
        // The names come from the server's check of the query, before it runs:
        // a query that cannot finish in time still names its columns.
        RecordSet rows;
        rows.Open(QStringLiteral("SELECT SLEEP(20) AS slow, 2 AS fast"), connection,
                  Ado::adOpenDynamic, Ado::adLockOptimistic);
        QCOMPARE(rows.fieldCount(), 2);
        QCOMPARE(rows.fieldName(0), QStringLiteral("slow"));
        // Asking for rows runs it, and its failure closes the record set.
        QVERIFY(failureState([&] { rows.RecordCount(); }) != "<no failure>");
        QVERIFY(!rows.isOpen());
        // After the failure the record set is closed, so even eof gives HY010.
        QCOMPARE(failureState([&] { rows.eof(); }), QStringLiteral("HY010"));

        // A query the server refuses fails at once.
        RecordSet missing;
        // The server's check refuses a missing table at Open, before anything runs.
        QCOMPARE(failureState([&] {
                     missing.Open(QStringLiteral("SELECT * FROM `no such table`;"), connection,
                                  Ado::adOpenDynamic, Ado::adLockOptimistic);
                 }),
                 QStringLiteral("42S02"));

        // The limit is raised again so this query can run.
        connection.setCommandTimeout(30);
        RecordSet worked;
        worked.Open(QStringLiteral("SELECT * FROM `worked`;"), connection, Ado::adOpenDynamic,
                    Ado::adLockOptimistic);
        QCOMPARE(worked.RecordCount(), qint64(2));
        QCOMPARE(worked.text(1), u"apple");
    }

    // A 20 ms timer over a half-second query should fire about 25 times. At least 10 ticks shows
    // that events were delivered during the wait, and waits > 0 shows that the handler was called.
    void waitHandlerRunsWhileTheServerWorks()
    {
        Open open;
        Connection& connection = open.connection;
        // The handler runs as events come: here a timer's.
        int waits = 0;
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(20);
        connection.setWaitHandler([&] { ++waits; });
        QCOMPARE(connection.Execute(QStringLiteral("SELECT SLEEP(0.5)")).text(0), u"0");
        QVERIFY2(ticks >= 10 && waits > 0, qPrintable(QString("%1 %2").arg(ticks).arg(waits)));

        // A handler that throws abandons the query; the connection stays usable.
        struct Abandoned {};
        RecordSet rows;
        // Open only checks the query, so the wait starts at RecordCount, after the throwing
        // handler is installed.
        rows.Open(QStringLiteral("SELECT SLEEP(30)"), connection, Ado::adOpenDynamic,
                  Ado::adLockOptimistic);
        connection.setWaitHandler([] { throw Abandoned(); });
        bool abandoned = false;
        try {
            // The handler's own exception type comes out, not an OdbcError, and the record set is
            // closed.
            rows.RecordCount();
        } catch (const Abandoned&) {
            abandoned = true;
        }
        QVERIFY(abandoned);
        QVERIFY(!rows.isOpen());
        // An empty handler removes it again.
        connection.setWaitHandler({});
        QCOMPARE(connection.Execute(QStringLiteral("SELECT 7")).text(0), u"7");
    }

    // A private server in a temporary directory is stopped, so the shared test server is not
    // touched.
    void serverStoppedDuringQuery()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        PrivateServer server;
        QVERIFY2(server.start(dir.path(), {}), qPrintable(server.output()));
        const QString login = ConnectionString(server.login());

        Connection connection;
        // The 120-second limit is longer than SLEEP(100), so a failure here comes from the stopped
        // server, not from the timeout.
        connection.setCommandTimeout(120);
        connection.Open(login);

        // Stops the server once the query is seen running.
        std::atomic<bool> stopped{false};
        // The stopper thread polls on its own connection every 50 ms, up to 600 times, which is
        // about 30 seconds. It stops the server once another connection is running the sleep, and
        // it also stops it if the tries run out.
        std::thread stopper([&] {
            Connection watcher;
            watcher.Open(login);
            for (int tries = 0; tries < 600; ++tries) {
                RecordSet running = watcher.Execute(QStringLiteral(
                    "SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                    "WHERE ID <> CONNECTION_ID() AND INFO LIKE '%SLEEP(100)%'"));
                if (running.text(0) != u"0")
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            watcher.Close();
            stopped = server.stop();
        });
        // This blocks the main thread until the query fails or completes.
        const QString state =
            failureState([&] { connection.Execute(QStringLiteral("SELECT SLEEP(100)")); });
        // The thread is joined before `stopped` is read.
        stopper.join();
        QVERIFY(stopped);
        QVERIFY2(state != "<no failure>", "the query outlived its server");
        // Later statements and connections fail as well.
        QVERIFY(failureState([&] { connection.Execute(QStringLiteral("SELECT 1")); }) != "<no failure>");
        QVERIFY(!CheckConnection([&] { return login; }));
    }
};

// The non-GUI main still provides an event loop for the QTimer used in the wait handler test.
QTEST_GUILESS_MAIN(TestConnection)
#include "test_connection.moc"
