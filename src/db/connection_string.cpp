#include "db/connection_string.h"

#include "db/connection.h"

#include <memory>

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
}

QString ConnectionString(const ConnectionSettings& settings)
{
    return QStringLiteral("DRIVER={MySQL ODBC 5.1 Driver};SERVER=") + pairValue(settings.server)
         + QStringLiteral(";USER=") + pairValue(settings.user)
         + QStringLiteral(";PASSWORD=") + pairValue(settings.password)
         + QStringLiteral(";DATABASE=") + pairValue(settings.database)
         + QStringLiteral(";PORT=") + pairValue(settings.port) + QLatin1Char(';');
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
