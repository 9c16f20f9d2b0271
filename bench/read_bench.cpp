// Reading benchmark: reads every value of one table through the data-access
// layer, the way the table page does (client-side cursor, "SELECT * FROM"),
// and prints the row count, the seconds taken and the rows per second.
//
//   read_bench LOGIN_ENV TABLE
//
// LOGIN_ENV is a login file written by scripts/db-server.

#include "db/connection.h"
#include "db/connection_string.h"
#include "db/table_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>

#include <cstdio>

namespace {
ConnectionSettings readLogin(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Failure(QStringLiteral("cannot read ") + path);
    QMap<QString, QString> values;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return {values.value(QStringLiteral("SERVER")), values.value(QStringLiteral("USER")),
            values.value(QStringLiteral("PASSWORD")), values.value(QStringLiteral("DATABASE")),
            values.value(QStringLiteral("PORT"))};
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: read_bench LOGIN_ENV TABLE\n");
        return 2;
    }
    try {
        Connection connection;
        connection.setCommandTimeout(5000);
        connection.setCursorLocation(Ado::adUseClient);
        connection.Open(ConnectionString(readLogin(args[1])));

        QElapsedTimer timer;
        timer.start();
        RecordSet rows;
        rows.Open(SelectStatement(args[2]), connection, Ado::adOpenDynamic, Ado::adLockOptimistic);
        const qint64 count = rows.RecordCount();
        const int columns = rows.fieldCount();
        // Every value is looked at, so none of the reading can be skipped.
        qint64 bytes = 0;
        qint64 nulls = 0;
        for (qint64 j = 0; j < count; ++j) {
            for (int i = 0; i < columns; ++i) {
                if (rows.isNull(i))
                    ++nulls;
                else
                    bytes += rows.utf8(i).size();
            }
            rows.MoveNext();
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        std::printf("rows %lld\ncolumns %d\nseconds %.3f\nrows/s %.0f\n(%lld UTF-8 bytes, %lld nulls)\n",
                    count, columns, seconds, seconds > 0 ? double(count) / seconds : 0.0, bytes, nulls);
    } catch (const Failure& e) {
        std::fprintf(stderr, "read_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
