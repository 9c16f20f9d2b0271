#include "db/odbc_call.h"

#include "base/waiting.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {
// Diagnostic record `number` of a handle; false when there is none.
bool readRecord(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, OdbcError::Record& record)
{
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::vector<SQLWCHAR> message(1024);
    SQLRETURN rc = SQLGetDiagRecW(type, handle, number, state, &native, message.data(),
                                  SQLSMALLINT(message.size()), &length);
    if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(message.size())) {
        message.resize(std::min<size_t>(size_t(length) + 1, SHRT_MAX));
        rc = SQLGetDiagRecW(type, handle, number, state, &native, message.data(),
                            SQLSMALLINT(message.size()), &length);
    }
    if (!SQL_SUCCEEDED(rc))
        return false;
    // The length is the whole message's, even when the buffer held less of it.
    const qsizetype units = std::clamp<qsizetype>(length, 0, qsizetype(message.size()) - 1);
    record = {wideView(state, 5).toString(), int(native), wideView(message.data(), units).toString()};
    return true;
}

// Every diagnostic record of a handle, in the order given.
OdbcError diagnostic(SQLSMALLINT type, SQLHANDLE handle, const char* fallback)
{
    std::vector<OdbcError::Record> records;
    OdbcError::Record record;
    for (SQLSMALLINT number = 1; number < SHRT_MAX && readRecord(type, handle, number, record); ++number)
        records.push_back(std::move(record));
    if (records.empty())
        return OdbcError(QString::fromLatin1(fallback), QStringLiteral("HY000"));
    return OdbcError(std::move(records));
}
}

void OdbcHandle::allocate(SQLHANDLE parent)
{
    reset();
    if (SQL_SUCCEEDED(SQLAllocHandle(type_, parent, &handle_)))
        return;
    handle_ = SQL_NULL_HANDLE;
    if (type_ == SQL_HANDLE_ENV)
        raise("The ODBC driver manager could not allocate an environment.", "HY001");
    // The reason is recorded on the parent.
    const SQLSMALLINT parentType = type_ == SQL_HANDLE_DBC ? SQL_HANDLE_ENV : SQL_HANDLE_DBC;
    throw diagnostic(parentType, parent, "The ODBC driver manager could not allocate a handle.");
}

void OdbcHandle::reset()
{
    // A call left running at the program's end may still use any handle.
    if (handle_ != SQL_NULL_HANDLE && !CallsWereLeft())
        SQLFreeHandle(type_, handle_);
    handle_ = SQL_NULL_HANDLE;
}

void check(SQLRETURN rc, const OdbcHandle& handle)
{
    if (SQL_SUCCEEDED(rc))
        return;
    if (rc == SQL_INVALID_HANDLE)
        raise("The ODBC call was given an invalid handle.", "HY000");
    throw diagnostic(handle.type(), handle.get(), "The ODBC call failed without a diagnostic.");
}

void raise(const char* message, const char* sqlState)
{
    throw OdbcError(QString::fromLatin1(message), QString::fromLatin1(sqlState));
}
