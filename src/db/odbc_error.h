#pragma once

#include "base/failure.h"

// A failure reported by the ODBC driver manager or the driver. The description
// is the driver's own message; the SQLSTATE says what kind of failure it was.
class OdbcError : public Failure {
public:
    OdbcError(const QString& message, QString sqlState)
        : Failure(message), sqlState_(std::move(sqlState)) {}

    const QString& sqlState() const { return sqlState_; }

private:
    QString sqlState_;
};
