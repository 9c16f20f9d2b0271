#include "stuck_servers.h"

#include <QTest>

StuckServer::StuckServer(Kind kind)
{
    if (kind == Full)
        server_.setListenBacklogSize(0);  // the kernel then queues one connection
    if (!server_.listen(QHostAddress::LocalHost))
        return;
    if (kind == Full) {
        server_.pauseAccepting();
        for (int i = 0; i < 3; ++i) {
            auto* socket = new QTcpSocket;
            socket->connectToHost(QHostAddress::LocalHost, port());
            fillers_ << socket;
        }
        QTest::qWait(200);  // the queue takes the first, the rest wait unanswered
    }
}

StuckServer::~StuckServer()
{
    qDeleteAll(fillers_);
}

ConnectionSettings StuckServer::login() const
{
    return {QStringLiteral("127.0.0.1"), QStringLiteral("someone"), QStringLiteral("secret"),
            QStringLiteral("somewhere"), QString::number(port())};
}

void StuckServer::addKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("accepts, never answers") << int(Silent);
    QTest::newRow("queue full") << int(Full);
}
