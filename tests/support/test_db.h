#pragma once

#include "db/connection_string.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The private test server started by the ctest fixture (scripts/db-server).
// Its login file is named by ORVESSA_TEST_DB; without it the test program
// stops with a message instead of passing for want of a server.
ConnectionSettings testLogin();
QString testConnectionString();
// A line of the login file by its key, e.g. "NOREAD_USER".
QString testLoginValue(const QString& key);

// A file of the source tree (found through ORVESSA_SOURCE_DIR).
QString sourceFile(const QString& relativePath);

// A server of one test's own, for tests that stop it.
class PrivateServer {
public:
    PrivateServer() = default;
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // A fresh server in dir with the SQL files loaded; false when the script
    // failed, with its output in output().
    bool start(const QString& dir, const QStringList& sqlFiles);
    // Stops it and waits until it is gone; callable from another thread.
    bool stop();
    ConnectionSettings login() const;
    QString output() const { return output_; }

private:
    bool run(const QStringList& arguments);

    QString dir_;
    QMap<QString, QString> login_;
    QString output_;
};
