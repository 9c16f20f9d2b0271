#pragma once

#include "db/connection_string.h"

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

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
