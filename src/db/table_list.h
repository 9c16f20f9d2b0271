#pragma once

#include "db/data_access.h"

#include <QStringList>
#include <optional>

// The table list of the login page's "Next >", steps 104 to 124: checks the
// connection, sends "SHOW TABLES;" on a connection of its own and gives the
// names in the server's order, yielding once per name. A failed check gives
// nothing and the handler ends; any other failure is reported and the list
// holds the names read until then.
std::optional<QStringList> ListTables(StepTrap& trap, DataAccess& db,
                                      const std::function<QString()>& connectionString,
                                      const ReadHooks& hooks);
