/*
 * Reads the test server's login once from the key=value file named by ORVESSA_TEST_DB and turns it
 * into ConnectionSettings, stopping the program if the variable is unset or the file is
 * unreadable. sourceFile resolves paths under ORVESSA_SOURCE_DIR. PrivateServer runs the
 * scripts/db-server script: start() passes the directory and SQL files, then reads login.env from
 * that directory. stop() and the destructor run the script with the same directory.
 */
#include "test_db.h"

#include <QFile>
#include <QProcess>
#include <QtGlobal>

namespace {
QMap<QString, QString> readLoginFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QMap<QString, QString> values;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // The line is split at its first '=': "PASSWORD=a=b" gives "a=b". Lines with no '=' or
        // with '=' first are dropped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

ConnectionSettings settingsOf(const QMap<QString, QString>& values)
{
    // Keys missing from the file become empty strings.
    return {values.value(QStringLiteral("SERVER")), values.value(QStringLiteral("USER")),
            values.value(QStringLiteral("PASSWORD")), values.value(QStringLiteral("DATABASE")),
            values.value(QStringLiteral("PORT"))};
}

const QMap<QString, QString>& testLoginFile()
{
    // A function-local static, so the file is read on first use only and later changes to it are
    // not seen.
    static const QMap<QString, QString> values = [] {
        const QString path = qEnvironmentVariable("ORVESSA_TEST_DB");
        if (path.isEmpty())
            qFatal("ORVESSA_TEST_DB is not set: run this test through ctest, whose fixture starts "
                   "the test database server (scripts/db-server).");
        QMap<QString, QString> read = readLoginFile(path);
        if (read.isEmpty())
            qFatal("The test database login file %s cannot be read: did the db_server_start "
                   "fixture run?",
                   qPrintable(path));
        return read;
    }();
    return values;
}
}

ConnectionSettings testLogin()
{
    return settingsOf(testLoginFile());
}

QString testConnectionString()
{
    return ConnectionString(testLogin());
}

QString testLoginValue(const QString& key)
{
    return testLoginFile().value(key);
}

QString sourceFile(const QString& relativePath)
{
    const QString root = qEnvironmentVariable("ORVESSA_SOURCE_DIR");
    if (root.isEmpty())
        qFatal("ORVESSA_SOURCE_DIR is not set: run this test through ctest.");
    return root + QLatin1Char('/') + relativePath;
}

PrivateServer::~PrivateServer()
{
    // dir_ is set only by start(), so an object that was never started runs no script.
    if (!dir_.isEmpty())
        stop();
}

bool PrivateServer::run(const QStringList& arguments)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(sourceFile(QStringLiteral("scripts/db-server")), arguments);
    // Waits without a timeout. Merged channels mean the script's error text also ends up in
    // output_.
    const bool finished = script.waitForFinished(-1);
    output_ = QString::fromLocal8Bit(script.readAll());
    return finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

bool PrivateServer::start(const QString& dir, const QStringList& sqlFiles)
{
    // Kept even when the script fails, so the destructor still runs stop for this directory.
    dir_ = dir;
    if (!run(QStringList{QStringLiteral("start"), dir} + sqlFiles))
        return false;
    login_ = readLoginFile(dir + QStringLiteral("/login.env"));
    return !login_.isEmpty();
}

bool PrivateServer::stop()
{
    return run({QStringLiteral("stop"), dir_});
}

ConnectionSettings PrivateServer::login() const
{
    return settingsOf(login_);
}
