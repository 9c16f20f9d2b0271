/*
 * Creates a handler's connection with its wait handler installed, rejects use of a connection
 * never made, and builds the data-access objects in two trapped steps.
 */
#include "db/data_access.h"

std::unique_ptr<Connection> NewConnection(std::function<void()> wait)
{
    auto connection = std::make_unique<Connection>();
    connection->setWaitHandler(std::move(wait));
    return connection;
}

Connection& need(const std::unique_ptr<Connection>& connection)
{
    if (!connection)
        throw Failure(QStringLiteral("The connection object does not exist."));
    return *connection;
}

DataAccess::DataAccess(StepTrap& trap, std::function<void()> waitHandler) : wait(std::move(waitHandler))
{
    // The step assigns this object's member through the reference capture.
    trap.step(100, [&] { connection = NewConnection(wait); });
    trap.step(102, [&] { records = RecordSet(); });
}
