#pragma once

// The inner parts of Connection and RecordSet, shared by their two sources.

#include "db/block_fetcher.h"
#include "db/connection.h"
#include "db/native_text.h"
#include "db/odbc_call.h"

#include <QStringDecoder>

#include <memory>
#include <vector>

struct Connection::Handles {
    OdbcHandle env{SQL_HANDLE_ENV};
    OdbcHandle dbc{SQL_HANDLE_DBC};  // declared after env: freed before it
    bool open = false;
    int cursorLocation = Ado::adUseServer;
    int mode = Ado::adModeUnknown;
    int commandTimeout = Ado::defaultCommandTimeout;
    int connectionTimeout = Ado::connectionTimeoutDefault();
    // The statement time limit the session has now; -1 before the first
    // statement, and for good when the server has no such limit.
    int sessionTimeout = -1;
    bool serverTimeout = true;
    // Whether the session sends text as UTF-8: -1 until asked.
    int utf8Text = -1;
    // The open results on this connection; closing it closes them first,
    // since the driver frees their statements with the connection.
    std::vector<RecordSet::Cursor*> cursors;
    std::function<void()> waitHandler;

    // Allocates the environment and connection handles afresh.
    void allocate();
    // Connects on a thread of its own, serving the wait handler meanwhile;
    // gives up with "Login timeout expired" once the connection timeout has
    // passed, and when the wait handler throws. Returns the driver's result.
    SQLRETURN login(const QString& connectionString);
    void requireOpen() const;
    void closeCursors();
    // The driver takes the query timeout without acting on it, so the
    // server's own statement time limit carries the command timeout.
    void applyCommandTimeout();
    void runSessionStatement(const QString& statement);
    // Text is read as the session's UTF-8 when it has it: the driver's own
    // conversion to wide characters costs far more than decoding here.
    bool textIsUtf8();
    // A statement's call that may block for long, made through the wait
    // handler. The call may be left running when the program ends during it,
    // so it captures by value what it uses.
    SQLRETURN waitFor(const OdbcHandle& handle, const std::function<SQLRETURN()>& call) const;
    SQLRETURN execute(const OdbcHandle& stmt, const QString& statement) const;
};

// One result: its statement, its columns and the current row. Rows come in
// blocks into bound buffers when every column has a bounded size, otherwise
// one by one with SQLGetData.
struct RecordSet::Cursor {
    struct Column {
        QString name;
        SQLSMALLINT target = SQL_C_WCHAR;  // or SQL_C_CHAR (UTF-8), SQL_C_BINARY
        bool bit = false;                  // a BIT(1), shown as "0" or "1"
        // Read as a C type and written as text by the reader as its block arrives.
        NativeKind native = NativeKind::none;
        int decimals = 0;      // a timestamp's fractional digits
        bool notNull = false;  // a null is then a date of all zeros
        size_t textAt = 0;     // where its text lies within a slot
        SQLLEN elementBytes = 0;  // per row in the bound buffer; 0 when not bound
        // Where the column's values and lengths lie within one half of the
        // bound buffers.
        size_t valuesAt = 0;
        size_t lengthsAt = 0;
        // The current row's value: null, or held as UTF-8 straight from the
        // driver (`utf8`) or as UTF-16 (`text`). The other form is made
        // only when asked for, and then both are valid.
        bool null = true;
        bool heldAsUtf8 = false;
        bool bothForms = false;
        QByteArrayView utf8;
        QStringView text;
        std::vector<char> data;  // the value when read with SQLGetData
        QString owned;           // decoded text or hex digits
        QByteArray ownedUtf8;    // encoded text

        void setNull();
    };

    Cursor(Connection::Handles& connection, const QString& statement);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Frees the statement; the result is closed from then on.
    void detach();
    bool open() const { return bool(stmt); }
    const Column& column(int index) const;
    // Column `index` of the current row; raises when there is none.
    const Column& requireRow(int index) const;
    // The same, its value loaded.
    const Column& current(int index);
    // The current row's value in either form.
    QStringView textOf(int index);
    QByteArrayView utf8Of(int index);
    void next();
    // Runs the query the first time its rows are needed.
    void run();
    // The current row in table-text form, every value followed by ",";
    // a null view when the row was not prepared so.
    QByteArrayView preparedLine(TextSize* values) const;

    Connection::Handles* owner;
    OdbcHandle stmt{SQL_HANDLE_STMT};
    std::vector<Column> columns;
    qint64 count = -1;
    bool atEnd = true;
    bool loadPending = false;  // the current row's values are not loaded yet
    bool ran = false;
    QString text;  // the statement

private:
    void describe();
    void bindBlock();
    void fetch();
    void load();
    // Loads the current row now, or when a value is first asked for if the
    // row was prepared as a line: the table page then needs none of its values.
    void loadRow();
    void readSingleRowsFromHere();
    void chooseNative(Column& column, SQLUSMALLINT number, SQLSMALLINT type, SQLSMALLINT digits,
                      SQLSMALLINT nullable);
    void writeNativeText(int slot, SQLULEN rows);
    bool linesPossible() const;
    void prepareLines(int slot, SQLULEN rows);
    void readData(SQLUSMALLINT number, Column& column);
    // The fetching thread's work: the next block into `slot`.
    SQLRETURN fetchBlock(int slot, SQLULEN& rows);
    // Row `r` of column `c` in `slot`: false when the value is longer than
    // its buffer; a null view for a null.
    bool boundValue(int slot, const Column& c, SQLULEN r, QByteArrayView& value) const;
    void setValue(Column& column, const char* bytes, SQLLEN length);

    QStringDecoder utf8Decoder{QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};

    SQLSMALLINT textTarget = SQL_C_WCHAR;
    bool bound = false;
    SQLULEN blockStart = 1;  // the result's row number of the block's first row
    SQLULEN fetched = 0;     // rows in the current block
    SQLULEN row = 0;         // the current row within the block

    // The bound buffers: a ring of slots of the same layout, filled by the
    // fetcher's thread while the reader works through the blocks before.
    std::vector<char> slotBuffers;
    size_t slotBytes = 0;
    int reading = -1;           // the slot of the current block; -1 before the first
    SQLLEN bindOffset = 0;      // the slot the driver fills, as an offset
    SQLULEN driverFetched = 0;  // rows the driver put there
    std::unique_ptr<BlockFetcher> fetcher;
    // Per slot, its rows as table text: `starts` holds each prepared row's
    // offset and one past the last; rows from `rows` on were not prepared.
    struct SlotLines {
        std::vector<char> text;
        std::vector<qsizetype> starts;
        std::vector<TextSize> values;  // per row, its values escaped as XML
        SQLULEN rows = 0;
    };
    std::vector<SlotLines> slotLines;  // empty when rows are not prepared
    std::vector<QByteArrayView> rowValues;  // one row's values while it is prepared
};

// A bound text buffer holds one character more than the longest value can
// have, besides the terminator: a value reaching into that spare room is
// longer than the column said, or was cut short before a character of
// several units by a driver that did not report it.
inline SQLLEN slackBytes(SQLSMALLINT target)
{
    return target == SQL_C_BINARY ? 0 : target == SQL_C_CHAR ? 4 + 1 : 3 * SQLLEN(sizeof(SQLWCHAR));
}
