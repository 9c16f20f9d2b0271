#include "stuck_servers.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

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

namespace {
bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}
}

StallingProxy::StallingProxy(quint16 serverPort, qint64 stallAfterBytes) : limit_(stallAfterBytes)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::listen(listener_, 16) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe(wake_) != 0)
        return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, serverPort] { run(serverPort); });
}

StallingProxy::~StallingProxy()
{
    stopping_ = true;
    if (thread_.joinable()) {
        (void)::write(wake_[1], "x", 1);
        thread_.join();
    }
    for (int fd : {listener_, wake_[0], wake_[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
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

void StallingProxy::run(quint16 serverPort)
{
    struct Pair {
        int client;
        int server;
        QByteArray heldForClient;
        QByteArray heldForServer;
    };
    std::vector<Pair> pairs;
    qint64 fromServer = 0;
    std::vector<char> buffer(64 * 1024);
    while (!stopping_) {
        const bool passing = !stalled_ || resumed_;
        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Pair& p : pairs) {
            watched.push_back({p.client, short(passing ? POLLIN : 0), 0});
            watched.push_back({p.server, short(passing ? POLLIN : 0), 0});
        }
        if (::poll(watched.data(), nfds_t(watched.size()), -1) < 0)
            continue;
        if (watched[0].revents & POLLIN)
            (void)::read(wake_[0], buffer.data(), buffer.size());
        if (watched[1].revents & POLLIN) {
            const int client = ::accept(listener_, nullptr, nullptr);
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in address = loopback(serverPort);
            if (client >= 0 && server >= 0
                && ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                pairs.push_back({client, server, {}, {}});
                ++connections_;
            } else {
                for (int fd : {client, server}) {
                    if (fd >= 0)
                        ::close(fd);
                }
            }
        }
        const size_t polled = (watched.size() - 2) / 2;
        std::vector<Pair> kept;
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair& p = pairs[i];
            bool open = true;
            if (resumed_) {
                open = writeAll(p.client, std::exchange(p.heldForClient, {}))
                    && writeAll(p.server, std::exchange(p.heldForServer, {}));
            }
            for (int side = 0; side < 2 && open && i < polled; ++side) {
                const pollfd& w = watched[2 + 2 * i + size_t(side)];
                if (!(w.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(w.fd, buffer.data(), buffer.size());
                if (n <= 0) {
                    open = false;
                    break;
                }
                QByteArray bytes(buffer.data(), qsizetype(n));
                if (w.fd == p.server && !resumed_) {
                    // Up to the limit goes on; the rest waits for resume().
                    const qint64 passed = std::clamp<qint64>(limit_ - fromServer, 0, n);
                    fromServer += passed;
                    p.heldForClient += bytes.mid(qsizetype(passed));
                    bytes.truncate(qsizetype(passed));
                    if (fromServer >= limit_)
                        stalled_ = true;
                }
                const int to = w.fd == p.server ? p.client : p.server;
                open = writeAll(to, bytes);
            }
            if (open) {
                kept.push_back(std::move(p));
            } else {
                ::close(p.client);
                ::close(p.server);
            }
        }
        pairs = std::move(kept);
    }
    for (const Pair& p : pairs) {
        ::close(p.client);
        ::close(p.server);
    }
}
