#include "db/table_extraction.h"

#include "convert/measured_lines_builder.h"
#include "db/table_text.h"

bool ReadTable(StepTrap& trap, DataAccess& db, const std::function<QString()>& connectionString,
               const QString& table, const ReadHooks& hooks, QByteArray& tableText,
               MeasuredLines* measured)
{
    MeasuredLinesBuilder lines;
    const std::unique_ptr<Connection>& connection = db.connection;
    RecordSet& rows = db.records;
    trap.step(110, [&] { need(connection).setMode(Ado::adModeReadWrite); });
    trap.step(112, [&] { need(connection).setCommandTimeout(5000); });
    trap.step(114, [&] { need(connection).setConnectionTimeout(5000); });
    trap.step(116, [&] { need(connection).setCursorLocation(Ado::adUseClient); });
    if (!trap.step(118, [&] { need(connection).Open(connectionString()); }))
        return false;

    const QString query = SelectStatement(table);
    const auto open = [&] {
        need(connection);
        rows.Open(query, *connection, Ado::adOpenDynamic, Ado::adLockOptimistic);
    };
    if (!trap.step(120, open))
        return false;

    // The header line: the column names.
    const int columns = trap.count(122, [&] { return rows.fieldCount(); });
    for (int i = 0; i < columns; ++i) {
        trap.step(124, [&] {
            AppendField(tableText, rows.fieldName(i).toUtf8());
            tableText.append(',');
        });
    }
    trap.step(128, [&] { tableText.chop(1); });
    trap.step(130, [&] { tableText.append("\r\n"); });
    lines.begin(tableText);

    // The rows, from a second run of the same query.
    trap.step(132, [&] { rows.Close(); });
    if (!trap.step(134, open))
        return false;
    qint64 count = 0;
    if (!trap.step(136, [&] { count = rows.RecordCount(); }))
        return false;
    for (qint64 j = 0; j < count; ++j) {
        trap.step(138, [&] { hooks.progress(double(j + 1) / double(count) * 100.0); });
        // A row prepared with its block goes in whole; any other row
        // value by value, where a value that cannot be read is reported.
        TextSize values;
        const QByteArrayView line = rows.preparedLine(&values);
        // Only a line written whole, as prepared, is measured.
        bool asMeasured = false;
        if (!line.isNull() && columns == rows.fieldCount()) {
            for (int i = 0; i < columns; ++i)
                trap.step(142, [&] { hooks.yield(); });
            asMeasured = trap.step(144, [&] { AppendLine(tableText, line); });
        } else {
            for (int i = 0; i < columns; ++i) {
                trap.step(142, [&] { hooks.yield(); });
                trap.step(144, [&] {
                    AppendField(tableText, NullToText(rows.isNull(i), rows.utf8(i), ""));
                    tableText.append(',');
                });
            }
        }
        asMeasured &= trap.step(148, [&] { tableText.chop(1); });
        lines.cut(tableText);
        asMeasured &= trap.step(150, [&] { tableText.append("\r\n"); });
        if (asMeasured)
            lines.add(tableText, columns, values);
        else
            lines.stop();
        // A failed move that leaves no current row ends the reading: every
        // later step would fail alike, one report per value.
        if (!trap.step(152, [&] { rows.MoveNext(); }) && rows.isOpen() && rows.eof())
            break;
    }
    trap.step(156, [&] { rows.Close(); });
    trap.step(158, [&] { tableText.chop(2); });
    lines.cut(tableText);
    if (measured)
        *measured = lines.finish(tableText);
    return true;
}
