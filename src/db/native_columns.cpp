#include "db/connection_internal.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {
QString stringAttribute(const OdbcHandle& stmt, SQLUSMALLINT number, SQLUSMALLINT field)
{
    SQLWCHAR value[256];
    SQLSMALLINT bytes = 0;
    check(SQLColAttributeW(stmt.get(), number, field, value, sizeof value, &bytes, nullptr), stmt);
    const qsizetype units = std::min<qsizetype>(bytes / qsizetype(sizeof(SQLWCHAR)), 255);
    return wideView(value, units).toString();
}

bool declaredByTable(NativeKind kind)
{
    return kind == NativeKind::signedInteger || kind == NativeKind::unsignedInteger
        || kind == NativeKind::real || kind == NativeKind::single;
}

// A numeric column whose text the driver writes plainly: ZEROFILL pads it,
// and FLOAT(M,D) or DOUBLE(M,D) fix its decimals.
bool plainNumber(NativeKind kind, const QString& declared)
{
    if (declared.contains(QLatin1String("zerofill"), Qt::CaseInsensitive))
        return false;
    return kind == NativeKind::signedInteger || kind == NativeKind::unsignedInteger
        || !declared.contains(QLatin1Char('('));
}

// A text column of a result, read with SQLGetData.
QString textData(const OdbcHandle& stmt, SQLUSMALLINT number)
{
    SQLWCHAR value[256];
    SQLLEN bytes = 0;
    check(SQLGetData(stmt.get(), number, SQL_C_WCHAR, value, sizeof value, &bytes), stmt);
    if (bytes == SQL_NULL_DATA)
        return {};
    const qsizetype units = bytes == SQL_NO_TOTAL ? 255 : std::min<qsizetype>(bytes / 2, 255);
    return wideView(value, units).toString();
}
}

void RecordSet::Cursor::chooseNative(Column& c, SQLUSMALLINT n, SQLSMALLINT type, SQLSMALLINT digits,
                                     SQLSMALLINT nullable)
{
    SQLLEN isUnsigned = SQL_FALSE;
    switch (type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        check(SQLColAttributeW(stmt.get(), n, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned), stmt);
        c.native = isUnsigned == SQL_TRUE ? NativeKind::unsignedInteger : NativeKind::signedInteger;
        if (type == SQL_SMALLINT
            && stringAttribute(stmt, n, SQL_DESC_TYPE_NAME).compare(QLatin1String("year"), Qt::CaseInsensitive) == 0)
            c.native = NativeKind::year;
        break;
    case SQL_DOUBLE: c.native = NativeKind::real; break;
    case SQL_REAL: c.native = NativeKind::single; break;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
        // The driver hands a date of all zeros out as null: only a column
        // that holds no nulls tells the two apart.
        if (nullable != SQL_NO_NULLS || digits < 0 || digits > 6)
            return;
        c.native = type == SQL_TYPE_DATE ? NativeKind::date : NativeKind::timestamp;
        c.decimals = digits;
        c.notNull = true;
        break;
    default: return;
    }
    if (declaredByTable(c.native)) {
        c.baseSchema = stringAttribute(stmt, n, SQL_DESC_CATALOG_NAME);
        c.baseTable = stringAttribute(stmt, n, SQL_DESC_BASE_TABLE_NAME);
        c.baseColumn = stringAttribute(stmt, n, SQL_DESC_BASE_COLUMN_NAME);
        if (c.baseTable.isEmpty() || c.baseColumn.isEmpty())
            c.native = NativeKind::none;
    }
}

// Reads the declared types of the numeric columns from the server's
// catalogue; a column it does not show as plain stays text.
void RecordSet::Cursor::settleNativeColumns()
{
    std::map<std::pair<QString, QString>, std::vector<Column*>> tables;
    for (Column& c : columns) {
        if (declaredByTable(c.native))
            tables[{c.baseSchema, c.baseTable}].push_back(&c);
    }
    for (auto& [table, wanted] : tables) {
        std::map<QString, QString> declared;  // lower-case column name, type
        try {
            OdbcHandle meta{SQL_HANDLE_STMT};
            meta.allocate(owner->dbc.get());
            static const QString query = QStringLiteral(
                "SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS "
                "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?");
            check(SQLPrepareW(meta.get(), wide(query), SQLINTEGER(query.size())), meta);
            SQLLEN lengths[2] = {SQLLEN(table.first.size() * 2), SQLLEN(table.second.size() * 2)};
            const QString* values[2] = {&table.first, &table.second};
            for (SQLUSMALLINT i = 0; i < 2; ++i) {
                check(SQLBindParameter(meta.get(), i + 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                       SQLULEN(values[i]->size()), 0, wide(*values[i]), lengths[i],
                                       &lengths[i]),
                      meta);
            }
            check(SQLExecute(meta.get()), meta);
            for (SQLRETURN rc; (rc = SQLFetch(meta.get())) != SQL_NO_DATA;) {
                check(rc, meta);
                const QString name = textData(meta, 1).toLower();
                declared[name] = textData(meta, 2);
            }
        } catch (const OdbcError&) {
            declared.clear();  // unknown: every column of the table stays text
        }
        for (Column* c : wanted) {
            const auto found = declared.find(c->baseColumn.toLower());
            if (found == declared.end() || !plainNumber(c->native, found->second))
                c->native = NativeKind::none;
        }
    }
}

// On the fetching thread: the text of every native value of a block,
// written beside it; the length indicators then count its bytes.
void RecordSet::Cursor::writeNativeText(int slot, SQLULEN rows)
{
    char* base = slotBuffers.data() + size_t(slot) * slotBytes;
    for (const Column& c : columns) {
        if (c.native == NativeKind::none)
            continue;
        auto* lengths = reinterpret_cast<SQLLEN*>(base + c.lengthsAt);
        const char* values = base + c.valuesAt;
        char* text = base + c.textAt;
        const SQLLEN size = nativeBytes(c.native);
        for (SQLULEN r = 0; r < rows; ++r, values += size, text += nativeTextBytes) {
            if (lengths[r] != SQL_NULL_DATA)
                lengths[r] = formatNative(c.native, values, c.decimals, text);
            else if (c.notNull)
                lengths[r] = formatZeroDate(c.native, c.decimals, text);
        }
    }
}
