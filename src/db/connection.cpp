/*
 * Carries the connection's ADO-style properties into ODBC and checks them: negative values raise
 * HY024, and the mode and connection timeout are refused while open. Open applies the timeouts and
 * access mode before logging in, then clears the per-session state that later statements fill.
 * Close and the destructor close the record sets before disconnecting.
 */
#include "db/connection.h"

#include "db/connection_internal.h"

#include "base/waiting.h"

namespace {
const char* const openMessage = "Operation is not allowed when the object is open.";
const char* const rangeMessage =
    "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one "
    "another.";

void requireNonNegative(int value)
{
    if (value < 0)
        raise(rangeMessage, "HY024");
}

// Settings that the driver takes only when connecting.
void requireClosed(bool open)
{
    if (open)
        raise(openMessage, "HY011");
}

void setAttribute(const OdbcHandle& dbc, SQLINTEGER attribute, SQLULEN value)
{
    check(SQLSetConnectAttrW(dbc.get(), attribute, reinterpret_cast<SQLPOINTER>(value), 0), dbc);
}
}

Connection::Connection() : h_(std::make_unique<Handles>())
{
    h_->allocate();
}

Connection::~Connection()
{
    // A call left running at the program's end may still use the connection.
    if (!h_->open || CallsWereLeft())
        return;
    h_->closeCursors();
    SQLDisconnect(h_->dbc.get());
}

void Connection::setCursorLocation(int location)
{
    if (location != Ado::adUseServer && location != Ado::adUseClient)
        raise(rangeMessage, "HY024");
    h_->cursorLocation = location;
}

void Connection::setMode(int mode)
{
    requireNonNegative(mode);
    requireClosed(h_->open);
    h_->mode = mode;
}

void Connection::setCommandTimeout(int seconds)
{
    requireNonNegative(seconds);
    h_->commandTimeout = seconds;
}

void Connection::setConnectionTimeout(int seconds)
{
    requireNonNegative(seconds);
    requireClosed(h_->open);
    h_->connectionTimeout = seconds;
}

int Connection::cursorLocation() const
{
    return h_->cursorLocation;
}

int Connection::commandTimeout() const
{
    return h_->commandTimeout;
}

void Connection::setWaitHandler(std::function<void()> wait)
{
    h_->waitHandler = std::move(wait);
}

void Connection::Open(const QString& connectionString)
{
    if (h_->open)
        raise(openMessage, "08002");
    const OdbcHandle& dbc = h_->dbc;
    setAttribute(dbc, SQL_ATTR_LOGIN_TIMEOUT, SQLULEN(h_->connectionTimeout));
    setAttribute(dbc, SQL_ATTR_CONNECTION_TIMEOUT, SQLULEN(h_->connectionTimeout));
    setAttribute(dbc, SQL_ATTR_ACCESS_MODE,
                 h_->mode == Ado::adModeRead ? SQL_MODE_READ_ONLY : SQL_MODE_READ_WRITE);
    check(h_->login(connectionString), dbc);
    h_->open = true;
    // The new session starts unknown: a sessionTimeout of -1 makes the first cursor set the
    // statement limit again, and a utf8Text of -1 makes it ask for the character set again.
    h_->sessionTimeout = -1;
    h_->serverTimeout = true;
    h_->utf8Text = -1;
    // The driver takes the access mode without acting on it; the server does.
    if (h_->mode == Ado::adModeRead) {
        try {
            h_->runSessionStatement(QStringLiteral("SET SESSION TRANSACTION READ ONLY"));
        } catch (const OdbcError&) {
            // Disconnects, so the connection is never left open without the server's read-only
            // setting.
            Close();
            throw;
        }
    }
}

bool Connection::isOpen() const
{
    return h_->open;
}

RecordSet Connection::Execute(const QString& statement)
{
    h_->requireOpen();
    RecordSet result;
    // The cursor's constructor prepares the statement; one without columns runs there and leaves
    // the cursor closed, so run() comes only for a result with columns and stands it on its first
    // row.
    result.c_ = std::make_unique<RecordSet::Cursor>(*h_, statement);
    if (result.c_->open())
        result.c_->run();
    return result;
}

void Connection::Close()
{
    h_->requireOpen();
    // The record sets are closed while their statements still exist, and open is cleared before
    // disconnecting, so a failing disconnect still leaves the object closed.
    h_->closeCursors();
    h_->open = false;
    check(SQLDisconnect(h_->dbc.get()), h_->dbc);
}
