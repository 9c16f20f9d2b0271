#pragma once

#include <QString>
#include <functional>

// The five login values as typed on the login page.
struct ConnectionSettings {
    QString server;
    QString user;
    QString password;
    QString database;
    QString port;
};

// "DRIVER={MySQL ODBC 5.1 Driver};SERVER=...;USER=...;PASSWORD=...;DATABASE=...;PORT=...;"
// Values go in verbatim, except that one holding ";" or "}" or beginning with
// "{" is put in braces with every "}" doubled, so that it reaches the driver whole.
QString ConnectionString(const ConnectionSettings& settings);

// Opens a connection with the connection string it is given and tells whether
// that worked, silently, within the default connection timeout; `wait` is
// called meanwhile as a connection's wait handler is. Only a failure to create
// the connection object itself, and whatever `wait` throws, reach the caller.
bool CheckConnection(const std::function<QString()>& connectionString,
                     const std::function<void()>& wait = {});
