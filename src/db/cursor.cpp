#include "db/connection_internal.h"

#include <algorithm>

namespace {
// A column wider than this is read piece by piece instead of being bound.
constexpr SQLLEN maxBoundBytes = 64 * 1024;
// The bound buffers of one block of rows, all columns together, and the
// blocks the fetching thread may hold ready besides the one being read.
constexpr SQLLEN blockBytes = 4 * 1024 * 1024;
constexpr SQLULEN maxBlockRows = 1024;
constexpr int slotCount = 4;
// The first piece of a value read with SQLGetData.
constexpr SQLLEN pieceBytes = 64 * 1024;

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

// The bytes of the terminator the driver puts after a value.
SQLLEN terminatorBytes(SQLSMALLINT target)
{
    return target == SQL_C_BINARY ? 0 : target == SQL_C_CHAR ? 1 : SQLLEN(sizeof(SQLWCHAR));
}

// A bound text buffer holds one character more than the longest value can
// have, besides the terminator: a value reaching into that spare room is
// longer than the column said, or was cut short before a character of
// several units by a driver that did not report it.
SQLLEN slackBytes(SQLSMALLINT target)
{
    return target == SQL_C_BINARY ? 0 : target == SQL_C_CHAR ? 4 + 1 : 3 * SQLLEN(sizeof(SQLWCHAR));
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
    check(SQLPrepareW(stmt.get(), wide(statement), SQLINTEGER(statement.size())), stmt);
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
        // Run directly rather than as prepared: the driver then reads a large
        // result a fifth faster.
        const SQLRETURN rc = owner->waitFor(stmt, [this] {
            return SQLExecDirectW(stmt.get(), wide(text), SQLINTEGER(text.size()));
        });
        if (rc != SQL_NO_DATA)
            check(rc, stmt);
        if (columns.empty())
            return;
        if (owner->cursorLocation == Ado::adUseClient) {
            SQLLEN rows = 0;
            check(SQLRowCount(stmt.get(), &rows), stmt);
            count = rows;
        }
        if (std::all_of(columns.begin(), columns.end(),
                        [](const Column& c) { return c.elementBytes > 0; }))
            bindBlock();
        fetch();
        if (!atEnd)
            load();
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
        if (isLong(type) || size == 0)
            continue;
        // The longest value: a character takes up to four UTF-8 bytes or two
        // UTF-16 units.
        const SQLLEN octets = numericAttribute(stmt, n, SQL_DESC_OCTET_LENGTH);
        SQLLEN longest = std::max(SQLLEN(size), octets);
        if (c.target != SQL_C_BINARY) {
            const SQLLEN unit = c.target == SQL_C_CHAR ? 1 : SQLLEN(sizeof(SQLWCHAR));
            const SQLLEN display = numericAttribute(stmt, n, SQL_DESC_DISPLAY_SIZE);
            longest = std::max({4 * SQLLEN(size), unit * display, octets});
        }
        const SQLLEN bytes = longest + slackBytes(c.target);
        if (bytes <= maxBoundBytes)
            c.elementBytes = bytes + bytes % 2;  // keeps wide characters aligned
    }
}

void RecordSet::Cursor::bindBlock()
{
    SQLLEN rowBytes = 0;
    for (const Column& c : columns)
        rowBytes += c.elementBytes + SQLLEN(sizeof(SQLLEN));
    SQLULEN rows = std::clamp<SQLULEN>(SQLULEN(blockBytes / rowBytes), 1, maxBlockRows);
    if (count >= 0)
        rows = std::clamp<SQLULEN>(SQLULEN(count), 1, rows);

    const auto aligned = [](size_t bytes) { return (bytes + 7) & ~size_t(7); };
    slotBytes = 0;
    for (Column& c : columns) {
        c.valuesAt = slotBytes;
        slotBytes = aligned(slotBytes + rows * SQLULEN(c.elementBytes));
        c.lengthsAt = slotBytes;
        slotBytes += rows * sizeof(SQLLEN);
    }
    slotBuffers.resize(slotCount * slotBytes);
    for (size_t i = 0; i < columns.size(); ++i) {
        Column& c = columns[i];
        check(SQLBindCol(stmt.get(), SQLUSMALLINT(i + 1), c.target, slotBuffers.data() + c.valuesAt,
                         c.elementBytes, reinterpret_cast<SQLLEN*>(slotBuffers.data() + c.lengthsAt)),
              stmt);
    }
    setStatementAttribute(stmt, SQL_ATTR_ROW_BIND_TYPE, number(SQL_BIND_BY_COLUMN));
    setStatementAttribute(stmt, SQL_ATTR_ROW_ARRAY_SIZE, number(rows));
    setStatementAttribute(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &driverFetched);
    setStatementAttribute(stmt, SQL_ATTR_ROW_BIND_OFFSET_PTR, &bindOffset);
    bound = true;
    // From here on only the fetcher's thread calls the driver, until it stops.
    fetcher = std::make_unique<BlockFetcher>(slotCount, [this](int slot, SQLULEN& fetchedRows) {
        bindOffset = SQLLEN(size_t(slot) * slotBytes);
        const SQLRETURN rc = SQLFetch(stmt.get());
        fetchedRows = driverFetched;
        return rc;
    });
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
}

void RecordSet::Cursor::load()
{
    for (size_t i = 0; i < columns.size(); ++i) {
        Column& c = columns[i];
        if (!bound) {
            readData(SQLUSMALLINT(i + 1), c);
            continue;
        }
        const char* slot = slotBuffers.data() + size_t(reading) * slotBytes;
        const SQLLEN length = reinterpret_cast<const SQLLEN*>(slot + c.lengthsAt)[row];
        if (length == SQL_NULL_DATA) {
            c.setNull();
            continue;
        }
        if (length == SQL_NO_TOTAL || length > c.elementBytes - slackBytes(c.target)) {
            readSingleRowsFromHere();
            return;
        }
        setValue(c, slot + c.valuesAt + row * SQLULEN(c.elementBytes), length);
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
    for (Column& c : columns)
        c.elementBytes = 0;
    slotBuffers = {};
    check(SQLFetchScroll(stmt.get(), SQL_FETCH_ABSOLUTE, SQLLEN(current)), stmt);
    blockStart = current;
    row = 0;
    fetched = 1;
    load();
}

// Reads one value of the current row with SQLGetData: a first piece, then,
// when it did not fit, the rest in one piece as large as the driver says.
void RecordSet::Cursor::readData(SQLUSMALLINT number, Column& c)
{
    const SQLLEN terminator = terminatorBytes(c.target);
    std::vector<char>& data = c.data;
    SQLLEN have = 0;
    SQLLEN room = pieceBytes;
    for (;;) {
        data.resize(size_t(have + room));
        SQLLEN length = 0;
        const SQLRETURN rc = SQLGetData(stmt.get(), number, c.target, data.data() + have, room, &length);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, stmt);
        if (length == SQL_NULL_DATA) {
            c.setNull();
            return;
        }
        const SQLLEN fits = room - terminator;
        if (length != SQL_NO_TOTAL && length <= fits) {
            have += length;
            break;
        }
        have += fits;
        // What is left, or another piece as large when the driver cannot tell.
        room = (length == SQL_NO_TOTAL ? fits : length - fits) + terminator;
    }
    setValue(c, data.data(), have);
}

void RecordSet::Cursor::Column::setNull()
{
    null = true;
    heldAsUtf8 = bothForms = false;
    utf8 = QByteArrayView();
    text = QStringView();
}

void RecordSet::Cursor::setValue(Column& c, const char* bytes, SQLLEN length)
{
    c.null = false;
    c.bothForms = false;
    c.heldAsUtf8 = c.target == SQL_C_CHAR && !c.bit;
    if (c.heldAsUtf8) {
        c.utf8 = QByteArrayView(bytes, length);
        return;
    }
    if (c.target == SQL_C_WCHAR) {
        c.text = wideView(reinterpret_cast<const SQLWCHAR*>(bytes), length / SQLLEN(sizeof(SQLWCHAR)));
        return;
    }
    if (c.bit) {
        c.text = length > 0 && bytes[0] ? u"1" : u"0";
        return;
    }
    QString& owned = c.owned;
    if (length == 0) {
        owned.resize(0);
    } else {
        static const char16_t digits[] = u"0123456789ABCDEF";
        owned.resize(2 + 2 * length);
        QChar* out = owned.data();
        *out++ = u'0';
        *out++ = u'x';
        for (SQLLEN i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            *out++ = digits[byte >> 4];
            *out++ = digits[byte & 0x0F];
        }
    }
    c.text = owned;
}

QStringView RecordSet::Cursor::textOf(int index)
{
    current(index);
    Column& c = columns[size_t(index)];
    if (c.heldAsUtf8 && !c.bothForms) {
        c.owned.resize(c.utf8.size());  // never more UTF-16 units than UTF-8 bytes
        const QChar* end = utf8Decoder.appendToBuffer(c.owned.data(), c.utf8);
        c.owned.resize(end - c.owned.constData());
        c.text = c.owned;
        c.bothForms = true;
    }
    return c.text;
}

QByteArrayView RecordSet::Cursor::utf8Of(int index)
{
    current(index);
    Column& c = columns[size_t(index)];
    if (!c.null && !c.heldAsUtf8 && !c.bothForms) {
        if (c.text.isValidUtf16()) {
            c.ownedUtf8 = c.text.toUtf8();
        } else {
            // A lone half of a pair is no character: U+FFFD stands for it.
            QString whole = c.text.toString();
            for (qsizetype i = 0; i < whole.size(); ++i) {
                if (!whole[i].isSurrogate())
                    continue;
                if (whole[i].isHighSurrogate() && i + 1 < whole.size() && whole[i + 1].isLowSurrogate())
                    ++i;
                else
                    whole[i] = QChar::ReplacementCharacter;
            }
            c.ownedUtf8 = whole.toUtf8();
        }
        c.utf8 = c.ownedUtf8;
        c.bothForms = true;
    }
    return c.utf8;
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

const RecordSet::Cursor::Column& RecordSet::Cursor::current(int index) const
{
    const Column& c = column(index);
    if (atEnd) {
        raise("Either BOF or EOF is True, or the current record has been deleted. Requested "
              "operation requires a current record.",
              "24000");
    }
    return c;
}

void RecordSet::Cursor::next()
{
    current(0);  // there must be a row to move from
    if (bound && ++row < fetched) {
        load();
        return;
    }
    fetch();
    if (!atEnd)
        load();
}
