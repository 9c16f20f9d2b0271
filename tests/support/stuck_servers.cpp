/*
 * Builds the servers and the go-between that tests use to keep a login from finishing. StuckServer
 * listens with Qt on the loopback address; the full kind stops accepting and parks filler sockets
 * so the kernel queue has no room left. StallingProxy works on raw sockets in a thread of its own.
 * The constructor binds a listener to a free port and starts run(), which polls a wake pipe, the
 * listener and each client/server pair. resume() and the destructor write to that pipe so a
 * blocked poll() returns and the shared atomic flags are read again.
 */
#include "stuck_servers.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

StuckServer::StuckServer(Kind kind)
{
    // Set before listen() so the smaller backlog applies to the listening socket.
    if (kind == Full)
        server_.setListenBacklogSize(0);  // the kernel then queues one connection
    // On failure the constructor returns with no fillers, and listening() reports false.
    if (!server_.listen(QHostAddress::LocalHost))
        return;
    if (kind == Full) {
        server_.pauseAccepting();
        // One filler takes the single queue place and the others are left pending, so a test's own
        // connection finds no room either.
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

namespace {
// Fields are in network byte order; port 0 lets bind() pick any free port.
sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}
}

StallingProxy::StallingProxy(quint16 serverPort, qint64 stallAfterBytes, int answered)
    : limit_(stallAfterBytes), answered_(answered)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    // If any step fails, port_ stays 0 and no thread starts. getsockname reads back the port the
    // kernel chose.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0
        && ::listen(listener_, 16) == 0
        && ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0
        && ::pipe(wake_) == 0) {
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, serverPort] { run(serverPort); });
    }
}

StallingProxy::~StallingProxy()
{
    // Set before the wake so the thread, once out of poll(), sees it at the loop test and returns
    // before the descriptors are closed.
    stopping_ = true;
    resume();
    if (thread_.joinable())
        thread_.join();
    for (int fd : {listener_, wake_[0], wake_[1]})
        ::close(fd);
}

void StallingProxy::resume()
{
    resumed_ = true;
    (void)::write(wake_[1], "x", 1);
}

ConnectionSettings StallingProxy::through(ConnectionSettings login) const
{
    login.server = QStringLiteral("127.0.0.1");
    login.port = QString::number(port_);
    return login;
}

// The server's side is read only while the limit is not reached: what it
// sends after that stays in the socket, unread, until resume().
void StallingProxy::run(quint16 serverPort)
{
    std::vector<int> peers;  // client, server, client, server...
    qint64 fromServer = 0;
    char buffer[64 * 1024];
    while (!stopping_) {
        // Recomputed on each pass. For example, with a limit of 100, server reads of 60 and then
        // 50 bytes give 110, and the proxy stalls.
        stalled_ = fromServer >= limit_;
        const bool passing = resumed_ || !stalled_;
        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        // Client sides (even indexes) are always watched. A server side is watched only while
        // passing and only within the first answered_ pairs; otherwise its data stays unread in
        // the kernel.
        for (size_t i = 0; i < peers.size(); ++i)
            watched.push_back(
                {peers[i], short(i % 2 == 0 || (passing && int(i / 2) < answered_) ? POLLIN : 0), 0});
        // No timeout; an error such as an interrupted call just starts the loop again.
        if (::poll(watched.data(), nfds_t(watched.size()), -1) < 0)
            continue;
        if (watched[0].revents)
            (void)::read(wake_[0], buffer, sizeof buffer);
        for (size_t i = 0; i < peers.size(); ++i) {
            if (peers[i] < 0 || !watched[2 + i].revents)
                continue;
            const ssize_t n = ::read(peers[i], buffer, sizeof buffer);
            // Only the server side counts toward the limit, and a failed read adds nothing.
            if (i % 2 == 1)
                fromServer += std::max<ssize_t>(n, 0);
            // A closed side closes the other; poll() skips the pair from then on.
            if (n <= 0 || ::send(peers[i ^ 1], buffer, size_t(n), MSG_NOSIGNAL) != n) {
                ::close(peers[i]);
                ::close(peers[i ^ 1]);
                peers[i] = peers[i ^ 1] = -1;
            }
        }
        // New pairs are added after the pair loop so that the indexes in watched still match peers
        // in this pass.
        if (watched[1].revents) {
            const int client = ::accept(listener_, nullptr, nullptr);
            // Each accepted client gets its own blocking connection to the real server, stored
            // right after it as its pair.
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in address = loopback(serverPort);
            ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            peers.insert(peers.end(), {client, server});
            ++connections_;
        }
    }
    // Pairs still open when stopping are closed here; -1 marks the ones already closed.
    for (int fd : peers) {
        if (fd >= 0)
            ::close(fd);
    }
}
