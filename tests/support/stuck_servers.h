#pragma once

#include "db/connection_string.h"

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <memory>
#include <thread>

// Servers on 127.0.0.1 that never let a login finish:
//   Silent - takes every connection and never says a word (no greeting);
//   Full   - takes none: its queue of waiting connections is full, so a new
//            one is never even answered.
class StuckServer {
public:
    enum Kind { Silent, Full };
    explicit StuckServer(Kind kind);
    // A test's data: the column "kind" with a row for each kind.
    static void addKinds();
    ~StuckServer();

    bool listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    // Login values that point at this server.
    ConnectionSettings login() const;

private:
    QTcpServer server_;
    QList<QTcpSocket*> fillers_;  // the connections that fill a full queue
};

// A go-between on 127.0.0.1 for a real server, on a thread of its own: it
// passes everything on both ways until the server's side has sent
// `stallAfterBytes`, and from then on nothing from the server, like a server
// stopped in the middle of a result, until resume(). Connections after the
// first `answered` ones hear nothing from the server at all.
class StallingProxy {
public:
    StallingProxy(quint16 serverPort, qint64 stallAfterBytes, int answered = 1 << 30);
    ~StallingProxy();

    quint16 port() const { return port_; }
    bool stalled() const { return stalled_; }
    int connections() const { return connections_; }
    void resume();
    // `login` with this go-between in place of its server.
    ConnectionSettings through(ConnectionSettings login) const;

private:
    void run(quint16 serverPort);

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    quint16 port_ = 0;
    qint64 limit_;
    int answered_;
    std::atomic<bool> stalled_{false};
    std::atomic<bool> resumed_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};
