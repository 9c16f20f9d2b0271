#pragma once

#include "base/failure.h"

#include <utility>
#include <vector>

// A failure reported by the ODBC driver manager or the driver, with every
// diagnostic record it left. The description is the first record's message,
// the driver's own words.
class OdbcError : public Failure {
public:
    struct Record {
        QString sqlState;     // what kind of failure it was
        int nativeError = 0;  // the server's or the driver's own code; 0 when it has none
        QString message;
    };

    // `records` holds at least one.
    explicit OdbcError(std::vector<Record> records)
        : Failure(records.front().message), records_(std::move(records)) {}
    // A failure of this layer's own, without a native code.
    OdbcError(const QString& message, const QString& sqlState)
        : OdbcError(std::vector<Record>{{sqlState, 0, message}}) {}

    const QString& sqlState() const { return records_.front().sqlState; }
    int nativeError() const { return records_.front().nativeError; }
    const std::vector<Record>& records() const { return records_; }

private:
    std::vector<Record> records_;
};
