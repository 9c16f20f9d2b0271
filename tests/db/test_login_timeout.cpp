#include "stuck_servers.h"
#include "test_db.h"

#include "db/connection.h"
#include "db/connection_string.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// Generous: a login must end within its timeout plus this.
constexpr qint64 slackMs = 2500;
}

class TestLoginTimeout : public QObject {
    Q_OBJECT
private slots:
    void theLayerDefaultIsFifteenSeconds()
    {
        QCOMPARE(Ado::defaultConnectionTimeout, 15);
        QCOMPARE(Ado::connectionTimeoutDefault(), 15);
    }

    void aLoginEndsWithinItsTimeoutWhateverTheServerDoes_data()
    {
        StuckServer::addKinds();
    }

    void aLoginEndsWithinItsTimeoutWhateverTheServerDoes()
    {
        QFETCH(int, kind);
        auto server = std::make_unique<StuckServer>(StuckServer::Kind(kind));
        QVERIFY(server->listening());
        const QString text = ConnectionString(server->login());

        // With a wait handler: the events keep coming while the login waits.
        int ticks = 0;
        QTimer timer;
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        QElapsedTimer clock;
        clock.start();
        {
            Connection connection;
            connection.setConnectionTimeout(2);
            connection.setWaitHandler([] { QCoreApplication::processEvents(); });
            try {
                connection.Open(text);
                QFAIL("connected to a server that never answers");
            } catch (const OdbcError& e) {
                QVERIFY2(!e.description().isEmpty(), "no reason given");
            }
            QVERIFY(!connection.isOpen());
            // The same object connects to a real server afterwards.
            connection.Open(testConnectionString());
            QVERIFY(connection.isOpen());
        }
        QVERIFY2(clock.elapsed() < 2000 + slackMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));

        // The silent check, with the layer's default shortened for the test.
        Ado::setConnectionTimeoutDefault(1);
        clock.restart();
        QVERIFY(!CheckConnection([&text] { return text; }));
        QVERIFY(clock.elapsed() < 1000 + slackMs);
        QVERIFY(CheckConnection([] { return testConnectionString(); }));
        Ado::setConnectionTimeoutDefault(Ado::defaultConnectionTimeout);

        // A login given up on ends in the driver once the server goes away.
        QVERIFY(LoginsInDriver() > 0 || kind == StuckServer::Full);
        server.reset();
        QTRY_COMPARE_WITH_TIMEOUT(LoginsInDriver(), 0, 20000);
    }

    void whatTheWaitHandlerThrowsEndsTheWaitAtOnce()
    {
        StuckServer server(StuckServer::Silent);
        Connection connection;  // the default timeout
        QTimer events;  // the handler runs as events come
        events.start(20);
        int calls = 0;
        connection.setWaitHandler([&calls] {
            if (++calls == 20)
                throw std::runtime_error("closed");
        });
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, connection.Open(ConnectionString(server.login())));
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!connection.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestLoginTimeout)
#include "test_login_timeout.moc"
