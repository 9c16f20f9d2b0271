#include "db/connection_string.h"

#include "db/connection.h"

#include <QFile>
#include <memory>
#include <sys/stat.h>

namespace {
// A value that would end its pair early, or be read as a braced one, goes in
// braces with every "}" doubled; any other value stands as typed.
QString pairValue(const QString& value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('}'))
        && !value.startsWith(QLatin1Char('{')))
        return value;
    QString braced = value;
    braced.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + braced + QLatin1Char('}');
}

QString& socketPath()
{
    static QString path = QStringLiteral("/run/mysqld/mysqld.sock");
    return path;
}

// A socket file, not just any file: a server's socket is one.
bool isSocket(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// "localhost" exactly, as the standard client compares it.
QString localSocketPair(const QString& server)
{
    if (server != QLatin1String("localhost") || !isSocket(socketPath()))
        return {};
    return QStringLiteral("SOCKET=") + pairValue(socketPath()) + QLatin1Char(';');
}
}

QString localServerSocket()
{
    return socketPath();
}

void setLocalServerSocket(const QString& path)
{
    socketPath() = path;
}

QString ConnectionString(const ConnectionSettings& settings)
{
    return QStringLiteral("DRIVER={MySQL ODBC 5.1 Driver};SERVER=") + pairValue(settings.server)
         + QStringLiteral(";USER=") + pairValue(settings.user)
         + QStringLiteral(";PASSWORD=") + pairValue(settings.password)
         + QStringLiteral(";DATABASE=") + pairValue(settings.database)
         + QStringLiteral(";PORT=") + pairValue(settings.port) + QLatin1Char(';')
         + localSocketPair(settings.server);
}

bool CheckConnection(const std::function<QString()>& connectionString,
                     const std::function<void()>& wait)
{
    // Not caught: a connection object that cannot be created is the caller's failure.
    const auto connection = std::make_unique<Connection>();
    connection->setWaitHandler(wait);
    try {
        connection->Open(connectionString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
