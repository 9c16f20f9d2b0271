#pragma once

#include "db/odbc_error.h"

#include <sql.h>
#include <sqlext.h>

#include <QString>
#include <QStringView>

// Owns one ODBC handle and frees it with itself.
class OdbcHandle {
public:
    explicit OdbcHandle(SQLSMALLINT type) : type_(type) {}
    ~OdbcHandle() { reset(); }
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    // Allocates the handle under its parent (none for an environment).
    void allocate(SQLHANDLE parent);
    void reset();
    // Gives the handle up without freeing it: its new owner frees it.
    SQLHANDLE release()
    {
        const SQLHANDLE handle = handle_;
        handle_ = SQL_NULL_HANDLE;
        return handle;
    }

    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }
    explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }

private:
    SQLSMALLINT type_;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// Throws the handle's diagnostic as OdbcError unless the call succeeded
// (SQL_SUCCESS or SQL_SUCCESS_WITH_INFO).
void check(SQLRETURN rc, const OdbcHandle& handle);

// A failure of this layer's own, worded like the driver's.
[[noreturn]] void raise(const char* message, const char* sqlState);

// Text handed to a W function; SQLWCHAR and QChar are both UTF-16 units.
inline SQLWCHAR* wide(const QString& text)
{
    return const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(text.utf16()));
}

inline QStringView wideView(const SQLWCHAR* text, qsizetype units)
{
    return QStringView(reinterpret_cast<const char16_t*>(text), units);
}
