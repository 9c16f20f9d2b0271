#pragma once

#include "base/step_trap.h"
#include "db/connection.h"

#include <functional>
#include <memory>

// A new connection that calls `wait` as events come while it connects or a
// query runs, so that the caller's windows stay alive.
std::unique_ptr<Connection> NewConnection(std::function<void()> wait);

// The connection a handler created; a step that uses it after its creation
// failed fails in turn, with its own report.
Connection& need(const std::unique_ptr<Connection>& connection);

// The data-access objects of one database handler: its own connection and
// record set, made at its first two steps (100 and 102) and let go when the
// handler ends.
struct DataAccess {
    DataAccess(StepTrap& trap, std::function<void()> waitHandler);

    std::function<void()> wait;  // also serves the silent connection check
    std::unique_ptr<Connection> connection;
    RecordSet records;
};

// What a reading routine asks of its caller's page: a yield once per table
// name or value (the caller throttles it), and the progress once per row read.
struct ReadHooks {
    std::function<void()> yield;
    std::function<void(double percent)> progress;  // (j + 1) / n * 100
};
