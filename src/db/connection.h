#pragma once

#include "base/text_size.h"
#include "db/odbc_error.h"

#include <QString>
#include <QByteArrayView>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>

// A small ADO-like layer over ODBC. Every handle is owned by the object that
// allocated it and freed with it; every failure throws OdbcError.
namespace Ado {
constexpr int adUseServer = 2;
constexpr int adUseClient = 3;
constexpr int adModeUnknown = 0;
constexpr int adModeRead = 1;
constexpr int adModeReadWrite = 3;
constexpr int adOpenDynamic = 2;
constexpr int adLockOptimistic = 3;
constexpr int defaultConnectionTimeout = 15;  // seconds
constexpr int defaultCommandTimeout = 30;     // seconds
// The connection timeout new connections start with: defaultConnectionTimeout
// unless a test has shortened it to keep its waits short.
int connectionTimeoutDefault();
void setConnectionTimeoutDefault(int seconds);
}

// Logins still running in the driver, those given up on included: a login
// cannot be cancelled, so its thread may outlive the wait for it.
int LoginsInDriver();

class RecordSet;

class Connection {
public:
    Connection();  // allocates the environment and connection handles
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Properties; they take effect when set before Open.
    void setCursorLocation(int location);
    void setMode(int mode);
    void setCommandTimeout(int seconds);     // the statements' query timeout
    // Login and connection timeouts; Open gives up once it has passed, also
    // against a server that accepts and never answers. 0 waits without end.
    void setConnectionTimeout(int seconds);
    int cursorLocation() const;
    int commandTimeout() const;

    // Called on this thread while the connection is made or a query runs on
    // the server, once at first and then each time an event comes (the
    // thread sleeps in between); it may throw to abandon the wait.
    void setWaitHandler(std::function<void()> wait);

    void Open(const QString& connectionString);
    bool isOpen() const;
    // Runs a statement and returns its result standing on the first row.
    RecordSet Execute(const QString& statement);
    void Close();

private:
    friend class RecordSet;
    struct Handles;
    std::unique_ptr<Handles> h_;
};

class RecordSet {
public:
    RecordSet();
    ~RecordSet();
    RecordSet(RecordSet&&) noexcept;
    RecordSet& operator=(RecordSet&&) noexcept;

    // Opens the query on an open connection: the server checks it and names
    // its columns at once; it runs when a row or the row count is first
    // asked for, and the record set then stands on the first row.
    void Open(const QString& source, Connection& activeConnection, int cursorType, int lockType);
    bool isOpen() const;

    // The number of rows, known before any row is walked with a client-side
    // cursor; -1 with a server-side one.
    qint64 RecordCount() const;
    int fieldCount() const;
    QString fieldName(int index) const;

    // The current row's value in a column: null is not the empty text.
    // Binary values read as "0x" and uppercase hex digits. The view stays
    // valid until MoveNext or Close. Text comes as UTF-8 or wide characters,
    // whichever the driver gives; the other form costs a conversion.
    bool isNull(int index) const;
    QStringView text(int index) const;
    QByteArrayView utf8(int index) const;
    std::optional<QString> value(int index) const;
    // The current row as a line of the table text, each value as
    // AppendField writes it and followed by ","; a null view when the
    // reading did not prepare it (text that is not UTF-8, a value longer
    // than its column said, no current row).
    // `values`, when given, gets what the line's values measure escaped as XML.
    QByteArrayView preparedLine(TextSize* values = nullptr) const;

    bool eof() const;
    void MoveNext();
    void Close();

private:
    friend class Connection;
    struct Cursor;
    const Cursor& openCursor() const;  // throws when the record set is closed
    Cursor& withRows() const;          // the same, after running the query
    std::unique_ptr<Cursor> c_;
};
