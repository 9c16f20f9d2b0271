/*
 * Reads the server's table names: each call on the shared connection and record set runs as a
 * numbered step of `trap`, and the one-column rows of "SHOW TABLES;" become the returned list
 * before both are closed.
 */
#include "db/table_list.h"

#include "db/connection_string.h"
#include "db/table_text.h"

std::optional<QStringList> ListTables(StepTrap& trap, DataAccess& db,
                                      const std::function<QString()>& connectionString,
                                      const ReadHooks& hooks)
{
    RecordSet& tables = db.records;
    if (trap.leaveIf(104, [&] { return !CheckConnection(connectionString, db.wait); }))
        return std::nullopt;
    trap.step(106, [&] { need(db.connection).setCursorLocation(Ado::adUseClient); });
    trap.step(108, [&] { need(db.connection).Open(connectionString()); });
    trap.step(110, [&] { tables = need(db.connection).Execute(QStringLiteral("SHOW TABLES;")); });
    // A result that cannot be read counts as no rows.
    const qint64 n = trap.count(112, [&] { return tables.RecordCount(); });
    QStringList names;
    // Bounded by the count from step 112, not by eof; a null name is listed as an empty string.
    for (qint64 k = 1; k <= n; ++k) {
        trap.step(114, [&] { hooks.yield(); });
        trap.step(116, [&] {
            names.append(NullToText(tables.isNull(0), tables.text(0), u"").toString());
        });
        trap.step(118, [&] { tables.MoveNext(); });
    }
    trap.step(122, [&] { tables.Close(); });
    trap.step(124, [&] { need(db.connection).Close(); });
    return names;
}
