// Preview benchmark: converts a table of N rows of the test database's "big"
// shape (8 columns) into the options page's preview box, the way "Apply
// Changes" does (yielding every 10 ms), saves it to a file as "Finish" does,
// and prints the seconds each took, the peak resident memory after each, the
// longest single turn of the event loop during the fill (the gathered text
// appended to the box and repainted) and the longest time the loop waited
// for its next turn.
// Run it offscreen:
//   QT_QPA_PLATFORM=offscreen preview_bench [ROWS]
// ROWS defaults to 1,000,000.

#include "peak_memory.h"
#include "convert/convert_to_xml.h"
#include "output/save_text_to_file.h"
#include "preview/preview_box.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
QString makeTable(int rows)
{
    QString text = QStringLiteral("id,code,name,qty,price,day,note,flag");
    text.reserve(qsizetype(rows) * 70);
    const QDate first(2000, 1, 1);
    for (int n = 1; n <= rows; ++n) {
        text += QStringLiteral("\r\n%1,C%2,name %1,%3,%4,%5,%6,%7")
                    .arg(n)
                    .arg(n, 6, 10, QLatin1Char('0'))
                    .arg(n % 97)
                    .arg(QString::number((n % 1000) / 4.0, 'f', 2))
                    .arg(first.addDays(n % 3650).toString(Qt::ISODate))
                    .arg(n % 10 == 0 ? QString() : QStringLiteral("note-%1").arg(n * 7 % 1000))
                    .arg(n % 2);
    }
    return text;
}
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 1'000'000;

    const QByteArray table = makeTable(rows).toUtf8();
    const long tablePeak = peakKilobytes();
    PreviewBox box(nullptr);
    box.resize(376, 137);
    box.show();

    QElapsedTimer sinceYield;
    sinceYield.start();
    qint64 longestTurn = 0;  // ns
    qint64 longestWait = 0;  // ns
    ConversionHooks hooks;
    hooks.progress = [](double) {};
    hooks.yield = [&] {
        if (sinceYield.elapsed() >= 10) {
            longestWait = std::max(longestWait, sinceYield.nsecsElapsed());
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            longestTurn = std::max(longestTurn, turn.nsecsElapsed());
            sinceYield.restart();
        }
    };
    hooks.busyPointer = [](bool) {};
    XmlOptionReaders options;
    options.separator = [] { return QStringLiteral(","); };
    options.xmlTag = [] { return QStringLiteral("XML"); };
    options.rowTag = [] { return QStringLiteral("row"); };
    options.headerRow = [] { return true; };
    options.useRowTags = [] { return true; };
    StepTrap trap(QStringLiteral("bench "), [](const QString& description, const QString&, int step) {
        std::fprintf(stderr, "failure at %d: %s\n", step, qPrintable(description));
    });

    QElapsedTimer timer;
    timer.start();
    ConvertToXml(table, options, box.sink(), hooks, trap, ConversionSteps::applyChanges);
    QCoreApplication::processEvents();  // the last paint
    const double fill = timer.nsecsElapsed() / 1e9;
    const long filledPeak = peakKilobytes();

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preview.xml"));
    timer.restart();
    SaveTextToFile([&box](const std::function<void(QByteArrayView)>& write) { box.document().forEachChunk(write); },
                   path, [](const QString&) { return true; });
    const double save = timer.nsecsElapsed() / 1e9;

    const qint64 bytes = box.document().size();
    std::printf("rows %d, XML %.1f MB (%lld bytes/row), %lld lines\n", rows, bytes / 1e6,
                rows > 0 ? static_cast<long long>(bytes / rows) : 0LL,
                static_cast<long long>(box.document().lineCount()));
    std::printf("table text made: peak memory %.0f MiB\n", tablePeak / 1024.0);
    std::printf("filled in %.2f s (peak memory %.0f MiB), saved in %.2f s (peak %.0f MiB)\n",
                fill, filledPeak / 1024.0, save, peakKilobytes() / 1024.0);
    std::printf("longest append+repaint turn %.1f ms, longest wait between turns %.1f ms\n",
                longestTurn / 1e6, longestWait / 1e6);
    return 0;
}
