/*
 * Describes what the shared test server holds: the table names listed as literals, plus the empty
 * database and the restricted login read from the login file.
 */
#include "test_catalog.h"

#include "test_db.h"

QStringList testTableNames()
{
    return {"big", "binaries", "empty_table", "nulls", "odd`name", "order items",
            "secret", "special_chars", "typed", "unicode", "worked"};
}

QString emptyTestDatabase()
{
    return testLoginValue("EMPTY_DATABASE");
}

ConnectionSettings noReadLogin()
{
    ConnectionSettings login = testLogin();
    login.user = testLoginValue("NOREAD_USER");
    login.password = testLoginValue("NOREAD_PASSWORD");
    return login;
}
