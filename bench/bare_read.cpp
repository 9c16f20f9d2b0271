// The floor of the reading: "SELECT * FROM `TABLE`;" through the ODBC driver
// alone, on a static cursor, every column bound as SQL_C_CHAR, rows in
// arrays of 1,000; the values are only counted. Plain C calls, no Qt.
//
//   bare_read CONNECTION_STRING TABLE
//
// Prints "rows N", "bytes N" (of the values) and "seconds S" (connecting included).
#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#define CHECK(call) if (!SQL_SUCCEEDED(call)) { std::fprintf(stderr, "bare_read: %s failed\n", #call); return 1; }

int main(int argc, char** argv)
{
    if (argc != 3) { std::fprintf(stderr, "usage: bare_read CONNECTION_STRING TABLE\n"); return 2; }
    const auto start = std::chrono::steady_clock::now();
    const SQLULEN arrayRows = 1000;
    SQLHENV env; SQLHDBC dbc; SQLHSTMT stmt;
    CHECK(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
    CHECK(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0));
    CHECK(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc));
    CHECK(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)argv[1], SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    CHECK(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt));
    CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, (SQLPOINTER)SQL_CURSOR_STATIC, 0));
    const std::string query = std::string("SELECT * FROM `") + argv[2] + "`;";
    CHECK(SQLExecDirect(stmt, (SQLCHAR*)query.c_str(), SQL_NTS));
    SQLSMALLINT columns = 0;
    CHECK(SQLNumResultCols(stmt, &columns));
    std::vector<std::unique_ptr<char[]>> values(columns);  // left untouched until the driver writes
    std::vector<std::vector<SQLLEN>> lengths(columns, std::vector<SQLLEN>(arrayRows));
    std::vector<SQLLEN> width(columns);
    for (SQLUSMALLINT i = 0; i < columns; ++i) {
        SQLULEN size = 0;
        CHECK(SQLDescribeCol(stmt, i + 1, nullptr, 0, nullptr, nullptr, &size, nullptr, nullptr));
        width[i] = SQLLEN(size < 16 ? 16 : size > 65536 ? 65536 : size) * 4 + 1;
        values[i].reset(new char[width[i] * arrayRows]);
        CHECK(SQLBindCol(stmt, i + 1, SQL_C_CHAR, values[i].get(), width[i], lengths[i].data()));
    }
    SQLULEN fetched = 0;
    CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)arrayRows, 0));
    CHECK(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
    long long rows = 0, bytes = 0;
    SQLRETURN rc;
    while (SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
        rows += fetched;
        for (SQLSMALLINT i = 0; i < columns; ++i)
            for (SQLULEN r = 0; r < fetched; ++r)
                bytes += lengths[i][r] > 0 ? lengths[i][r] : 0;
    }
    CHECK(rc == SQL_NO_DATA ? SQL_SUCCESS : rc);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("rows %lld\nbytes %lld\nseconds %.3f\n", rows, bytes, seconds);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt); SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc); SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 0;
}
