#pragma once

#include "db/data_access.h"

#include <QByteArray>

class MeasuredLines;

// The extraction of the table page's "Next >", steps 110 to 158: opens a
// connection of its own, runs "SELECT * FROM `table`;" twice (once for the
// column names, once for the rows) and appends the TableText, UTF-8, to
// `tableText`, yielding once per value and telling the progress once per row.
// Failures are reported and the reading goes on after each; false when the
// table could not be read at all (no connection, no query, no row count).
// `measured`, when given, gets the data lines measured as they were written.
bool ReadTable(StepTrap& trap, DataAccess& db, const std::function<QString()>& connectionString,
               const QString& table, const ReadHooks& hooks, QByteArray& tableText,
               MeasuredLines* measured = nullptr);
