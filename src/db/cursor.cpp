#include "db/connection_internal.h"

#include <algorithm>

namespace {
// A column wider than this, or of a long type, is bound only for values up
// to longBoundBytes; from a row with a longer value on, the rows are read
// one by one, every value whole.
constexpr SQLLEN maxBoundBytes = 64 * 1024;
constexpr SQLLEN longBoundBytes = 2 * 1024;
// The bound buffers of one block of rows, all columns together, and the
// blocks the fetching thread may hold ready besides the one being read.
constexpr SQLLEN blockBytes = 4 * 1024 * 1024;
constexpr SQLULEN maxBlockRows = 1024;
constexpr int slotCount = 4;

bool isBinary(SQLSMALLINT type)
{
    // The driver hands a BIT(1) out as its raw byte, even when asked for text.
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY
        || type == SQL_BIT;
}

bool isLong(SQLSMALLINT type)
{
    return type == SQL_LONGVARCHAR || type == SQL_WLONGVARCHAR || type == SQL_LONGVARBINARY;
}

SQLLEN numericAttribute(const OdbcHandle& stmt, SQLUSMALLINT number, SQLUSMALLINT field)
{
    SQLLEN value = 0;
    check(SQLColAttributeW(stmt.get(), number, field, nullptr, 0, nullptr, &value), stmt);
    return value;
}

void setStatementAttribute(const OdbcHandle& stmt, SQLINTEGER attribute, SQLPOINTER value)
{
    check(SQLSetStmtAttrW(stmt.get(), attribute, value, 0), stmt);
}

SQLPOINTER number(SQLULEN value)
{
    return reinterpret_cast<SQLPOINTER>(value);
}
}

RecordSet::Cursor::Cursor(Connection::Handles& connection, const QString& statement)
    : owner(&connection)
{
    connection.applyCommandTimeout();
    textTarget = connection.textIsUtf8() ? SQL_C_CHAR : SQL_C_WCHAR;
    stmt.allocate(connection.dbc.get());
    setStatementAttribute(stmt, SQL_ATTR_QUERY_TIMEOUT, number(SQLULEN(connection.commandTimeout)));
    // The driver keeps a static result whole on the client, which makes the
    // row count known at once and lets a row be fetched again.
    setStatementAttribute(stmt, SQL_ATTR_CURSOR_TYPE, number(SQL_CURSOR_STATIC));
    // Prepared on the server, the query is checked and its columns are known
    // without reading a single row: a record set opened only for its column
    // names costs nothing more.
    check(connection.waitFor(stmt,
                             [handle = stmt.get(), statement] {
                                 return SQLPrepareW(handle, wide(statement), SQLINTEGER(statement.size()));
                             }),
          stmt);
    text = statement;

    SQLSMALLINT columnCount = 0;
    check(SQLNumResultCols(stmt.get(), &columnCount), stmt);
    if (columnCount == 0) {
        // A statement without rows runs at once and leaves the record set closed.
        run();
        stmt.reset();
        owner = nullptr;
        return;
    }
    columns.resize(size_t(columnCount));
    describe();
    owner->cursors.push_back(this);
}

void RecordSet::Cursor::run()
{
    if (ran)
        return;
    ran = true;
    try {
        const bool bindable = std::all_of(columns.begin(), columns.end(),
                                          [](const Column& c) { return c.elementBytes > 0; });
        // Run directly rather than as prepared: the driver then reads a large
        // result a fifth faster.
        const SQLRETURN rc = owner->execute(stmt, text);
        if (rc != SQL_NO_DATA)
            check(rc, stmt);
        if (columns.empty())
            return;
        if (owner->cursorLocation == Ado::adUseClient) {
            SQLLEN rows = 0;
            check(SQLRowCount(stmt.get(), &rows), stmt);
            count = rows;
        }
        if (bindable)
            bindBlock();
        fetch();
        if (!atEnd)
            loadRow();
    } catch (...) {
        // A query that could not run leaves the record set closed.
        detach();
        throw;
    }
}

RecordSet::Cursor::~Cursor()
{
    detach();
}

void RecordSet::Cursor::detach()
{
    if (owner) {
        auto& list = owner->cursors;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        owner = nullptr;
    }
    fetcher.reset();
    stmt.reset();
    atEnd = true;
}

void RecordSet::Cursor::describe()
{
    std::vector<SQLWCHAR> name(256);
    for (size_t i = 0; i < columns.size(); ++i) {
        Column& c = columns[i];
        const auto n = SQLUSMALLINT(i + 1);
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        const auto describeColumn = [&] {
            check(SQLDescribeColW(stmt.get(), n, name.data(), SQLSMALLINT(name.size()), &nameLength,
                                  &type, &size, &digits, &nullable),
                  stmt);
        };
        describeColumn();
        if (size_t(nameLength) >= name.size()) {
            name.resize(size_t(nameLength) + 1);
            describeColumn();
        }
        c.name = wideView(name.data(), nameLength).toString();
        c.target = isBinary(type) ? SQL_C_BINARY : textTarget;
        c.bit = type == SQL_BIT;
        chooseNative(c, n, type, digits, nullable);
        SQLLEN bytes = maxBoundBytes + 1;
        if (!isLong(type) && size != 0) {
            // The longest value: a character takes up to four UTF-8 bytes or
            // two UTF-16 units.
            const SQLLEN octets = numericAttribute(stmt, n, SQL_DESC_OCTET_LENGTH);
            SQLLEN longest = std::max(SQLLEN(size), octets);
            if (c.target != SQL_C_BINARY) {
                const SQLLEN unit = c.target == SQL_C_CHAR ? 1 : SQLLEN(sizeof(SQLWCHAR));
                const SQLLEN display = numericAttribute(stmt, n, SQL_DESC_DISPLAY_SIZE);
                longest = std::max({4 * SQLLEN(size), unit * display, octets});
            }
            bytes = longest + slackBytes(c.target);
        }
        if (bytes > maxBoundBytes)
            bytes = longBoundBytes + slackBytes(c.target);
        c.elementBytes = bytes + bytes % 2;  // keeps wide characters aligned
    }
}

void RecordSet::Cursor::bindBlock()
{
    // A native value and its text take the place of a bound text value.
    const auto boundBytes = [](const Column& c) {
        return c.native == NativeKind::none ? c.elementBytes : nativeBytes(c.native);
    };
    SQLLEN rowBytes = 0;
    for (const Column& c : columns) {
        rowBytes += boundBytes(c) + SQLLEN(sizeof(SQLLEN));
        if (c.native != NativeKind::none)
            rowBytes += nativeTextBytes;
    }
    SQLULEN rows = std::clamp<SQLULEN>(SQLULEN(blockBytes / rowBytes), 1, maxBlockRows);
    if (count >= 0)
        rows = std::clamp<SQLULEN>(SQLULEN(count), 1, rows);

    const auto aligned = [](size_t bytes) { return (bytes + 7) & ~size_t(7); };
    slotBytes = 0;
    for (Column& c : columns) {
        c.valuesAt = slotBytes;
        slotBytes = aligned(slotBytes + rows * SQLULEN(boundBytes(c)));
        c.lengthsAt = slotBytes;
        slotBytes += rows * sizeof(SQLLEN);
        if (c.native != NativeKind::none) {
            c.textAt = slotBytes;
            slotBytes = aligned(slotBytes + rows * SQLULEN(nativeTextBytes));
        }
    }
    slotBuffers.resize(slotCount * slotBytes);
    for (size_t i = 0; i < columns.size(); ++i) {
        Column& c = columns[i];
        const SQLSMALLINT target = c.native == NativeKind::none ? c.target : nativeTarget(c.native);
        check(SQLBindCol(stmt.get(), SQLUSMALLINT(i + 1), target, slotBuffers.data() + c.valuesAt,
                         boundBytes(c), reinterpret_cast<SQLLEN*>(slotBuffers.data() + c.lengthsAt)),
              stmt);
    }
    setStatementAttribute(stmt, SQL_ATTR_ROW_BIND_TYPE, number(SQL_BIND_BY_COLUMN));
    setStatementAttribute(stmt, SQL_ATTR_ROW_ARRAY_SIZE, number(rows));
    setStatementAttribute(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &driverFetched);
    setStatementAttribute(stmt, SQL_ATTR_ROW_BIND_OFFSET_PTR, &bindOffset);
    bound = true;
    if (linesPossible())
        slotLines.resize(slotCount);
    // From here on only the fetcher's thread calls the driver, until it stops.
    fetcher = std::make_unique<BlockFetcher>(
        slotCount, [this](int slot, SQLULEN& fetchedRows) { return fetchBlock(slot, fetchedRows); });
}

// On the fetching thread, which does nothing but call the driver: the text
// of a block is written by the reader while the next block is fetched.
SQLRETURN RecordSet::Cursor::fetchBlock(int slot, SQLULEN& rows)
{
    bindOffset = SQLLEN(size_t(slot) * slotBytes);
    const SQLRETURN rc = SQLFetch(stmt.get());
    rows = driverFetched;
    return rc;
}

void RecordSet::Cursor::fetch()
{
    blockStart += fetched;
    row = 0;
    fetched = 0;
    atEnd = true;
    if (!bound) {
        const SQLRETURN rc = SQLFetch(stmt.get());
        if (rc == SQL_NO_DATA)
            return;
        check(rc, stmt);
        fetched = 1;
        atEnd = false;
        return;
    }
    if (reading >= 0)
        fetcher->release();
    // The driver may still be filling the block; the windows stay alive meanwhile.
    const BlockFetcher::Block block = fetcher->next(owner->waitHandler);
    reading = block.slot;
    if (block.rc == SQL_NO_DATA)
        return;
    check(block.rc, stmt);
    fetched = block.rows;
    atEnd = fetched == 0;
    // The block's text is written here, while the fetching thread fetches
    // the next one.
    writeNativeText(reading, fetched);
    if (!slotLines.empty())
        prepareLines(reading, fetched);
}

void RecordSet::Cursor::load()
{
    for (size_t i = 0; i < columns.size(); ++i) {
        Column& c = columns[i];
        if (!bound) {
            readData(SQLUSMALLINT(i + 1), c);
            continue;
        }
        QByteArrayView value;
        if (!boundValue(reading, c, row, value)) {
            readSingleRowsFromHere();
            return;
        }
        if (value.isNull()) {
            c.setNull();
        } else if (c.native != NativeKind::none) {
            c.null = c.bothForms = false;
            c.heldAsUtf8 = true;
            c.utf8 = value;
        } else {
            setValue(c, value.data(), value.size());
        }
    }
}

// A value longer than its bound buffer: this row and the rest of the result
// are read one by one, every value whole.
void RecordSet::Cursor::readSingleRowsFromHere()
{
    const SQLULEN current = blockStart + row;
    fetcher.reset();
    check(SQLFreeStmt(stmt.get(), SQL_UNBIND), stmt);
    setStatementAttribute(stmt, SQL_ATTR_ROW_BIND_OFFSET_PTR, nullptr);
    setStatementAttribute(stmt, SQL_ATTR_ROW_ARRAY_SIZE, number(1));
    bound = false;
    for (Column& c : columns) {
        c.elementBytes = 0;
        c.native = NativeKind::none;
    }
    slotBuffers = {};
    slotLines = {};
    check(SQLFetchScroll(stmt.get(), SQL_FETCH_ABSOLUTE, SQLLEN(current)), stmt);
    blockStart = current;
    row = 0;
    fetched = 1;
    load();
}

const RecordSet::Cursor::Column& RecordSet::Cursor::column(int index) const
{
    if (index < 0 || size_t(index) >= columns.size()) {
        raise("Item cannot be found in the collection corresponding to the requested name or "
              "ordinal.",
              "07009");
    }
    return columns[size_t(index)];
}

const RecordSet::Cursor::Column& RecordSet::Cursor::requireRow(int index) const
{
    const Column& c = column(index);
    if (atEnd) {
        raise("Either BOF or EOF is True, or the current record has been deleted. Requested "
              "operation requires a current record.",
              "24000");
    }
    return c;
}

const RecordSet::Cursor::Column& RecordSet::Cursor::current(int index)
{
    const Column& c = requireRow(index);
    if (loadPending) {
        loadPending = false;
        load();
    }
    return c;
}

void RecordSet::Cursor::loadRow()
{
    // Every value of a prepared row is in its block, so loading it later cannot fail.
    loadPending = bound && !slotLines.empty() && row < slotLines[size_t(reading)].rows;
    if (!loadPending)
        load();
}

void RecordSet::Cursor::next()
{
    requireRow(0);  // there must be a row to move from
    if (bound && ++row < fetched) {
        loadRow();
        return;
    }
    fetch();
    if (!atEnd)
        loadRow();
}
