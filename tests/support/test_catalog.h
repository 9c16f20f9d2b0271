#pragma once

#include "db/connection_string.h"

#include <QStringList>

// What the test server holds (tests/data/testdb.sql), as the wizard should see it.

// The tables in the order SHOW TABLES gives them.
QStringList testTableNames();
// A database of the same server without any table.
QString emptyTestDatabase();
// The second login: it may list every table but not read `secret`.
ConnectionSettings noReadLogin();
