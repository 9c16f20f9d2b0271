/*
 * Connection helpers: a check that reads Form1's connection string only when needed, a guard
 * turning a missing connection into a Failure, and a factory whose connections let the wizard
 * process events.
 */
#include "pages/mysql.h"

#include "db/connection.h"
#include "db/connection_string.h"
#include "pages/form1.h"
#include "shell/wizard.h"

bool CheckConnection(Wizard& wizard)
{
    return CheckConnection([&wizard] { return wizard.form1().connectionString(); },
                           [&wizard] { wizard.yieldThrottled(); });
}

Connection& need(const std::unique_ptr<Connection>& connection)
{
    if (!connection)
        throw Failure(QStringLiteral("The connection object does not exist."));
    return *connection;
}

std::unique_ptr<Connection> NewConnection(Wizard& wizard)
{
    auto connection = std::make_unique<Connection>();
    connection->setWaitHandler([&wizard] { wizard.yieldThrottled(); });
    return connection;
}
