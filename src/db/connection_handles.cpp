#include "db/connection_internal.h"

#include "base/call_while_waiting.h"

#include <algorithm>

namespace {
// The server's ER_UNKNOWN_SYSTEM_VARIABLE.
constexpr int unknownSystemVariable = 1193;
}

void Connection::Handles::requireOpen() const
{
    if (!open) {
        raise("The connection cannot be used to perform this operation. It is either closed or "
              "invalid in this context.",
              "08003");
    }
}

void Connection::Handles::closeCursors()
{
    // detach() takes each cursor off the list.
    while (!cursors.empty())
        cursors.back()->detach();
}

void Connection::Handles::runSessionStatement(const QString& statement)
{
    OdbcHandle stmt(SQL_HANDLE_STMT);
    stmt.allocate(dbc.get());
    check(execute(stmt, statement), stmt);
}

void Connection::Handles::applyCommandTimeout()
{
    if (!serverTimeout || sessionTimeout == commandTimeout)
        return;
    try {
        runSessionStatement(QStringLiteral("SET SESSION max_statement_time = %1").arg(commandTimeout));
        sessionTimeout = commandTimeout;
    } catch (const OdbcError& e) {
        // A server without the variable (MySQL has none) runs statements
        // without a limit; any other failure fails the statement rather
        // than let it run without one.
        const auto unknownVariable = [](const OdbcError::Record& r) {
            return r.nativeError == unknownSystemVariable;
        };
        if (std::none_of(e.records().begin(), e.records().end(), unknownVariable))
            throw;
        serverTimeout = false;
    }
}

bool Connection::Handles::textIsUtf8()
{
    if (utf8Text < 0) {
        utf8Text = 0;
        OdbcHandle stmt(SQL_HANDLE_STMT);
        stmt.allocate(dbc.get());
        const QString query = QStringLiteral("SELECT @@character_set_results");
        char name[64] = {};
        SQLLEN length = 0;
        // utf8, utf8mb3 and utf8mb4 alike; anything else, or no answer, is
        // left to the driver's conversion.
        if (SQL_SUCCEEDED(execute(stmt, query))
            && SQL_SUCCEEDED(SQLFetch(stmt.get()))
            && SQL_SUCCEEDED(SQLGetData(stmt.get(), 1, SQL_C_CHAR, name, sizeof name, &length))
            && length > 0)
            utf8Text = QByteArrayView(name).startsWith("utf8") ? 1 : 0;
    }
    return utf8Text == 1;
}

SQLRETURN Connection::Handles::execute(const OdbcHandle& stmt, const QString& statement) const
{
    return waitFor(stmt, [handle = stmt.get(), statement] {
        return SQLExecDirectW(handle, wide(statement), SQLINTEGER(statement.size()));
    });
}

SQLRETURN Connection::Handles::waitFor(const OdbcHandle& handle,
                                       const std::function<SQLRETURN()>& call) const
{
    // A statement can be cancelled from another thread; at the program's end
    // it is left instead, since the driver's cancel waits for the server too.
    return callWhileWaiting(call, waitHandler, [&handle] { SQLCancel(handle.get()); },
                            OnProgramEnd::Leave);
}
