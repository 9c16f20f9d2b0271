// Preview benchmark: converts a table of N rows of the test database's "big"
// shape (8 columns) into the options page's preview box, the way "Apply
// Changes" does (yielding every 10 ms), saves it to a file as "Finish" does,
// and prints the seconds each took, the peak resident memory after each, the
// longest single turn of the event loop during the fill (the gathered text
// appended to the box and repainted) and the longest time the loop waited
// for its next turn.
// Then it paints the view at the top of the filled box (the first paint) and
// after moving the scroll bar to the end, and prints the time of each.
// Then it paints the full view of the filled box into an image, each time
// on lines not laid out before, and prints the median time of a paint, with
// the XML coloured and plain, in the box's size on the page and in a large
// window.
// Last it finds values in the filled box through its find bar, from the
// start of the text: one in the last row, with and without matching case,
// and one that is nowhere, and prints the time of each and the longest
// turn of the event loop meanwhile.
// After all that it shows one line of 16 MiB (a single large value) in a
// box of its own and scrolls, moves, selects and types in it, and prints
// the longest of these steps and what they added to the peak memory.
// Run it offscreen:
//   QT_QPA_PLATFORM=offscreen preview_bench [ROWS]
// ROWS defaults to 1,000,000.

#include "bench_table.h"
#include "peak_memory.h"
#include "output/save_text_to_file.h"
#include "preview/widget/preview_box.h"
#include "preview/widget/preview_box_find_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &press);
}

// Peak memory from here on: resets VmHWM to the present use.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// One value of 16 MiB in a row, as the conversion writes it: shown,
// scrolled sideways, the caret moved through it, selected in and typed in.
void longLine()
{
    resetPeak();
    const long before = peakKilobytes();
    QByteArray value(16 * 1024 * 1024, 'x');
    for (qsizetype at = 0; at < value.size(); at += 9)
        value[at] = ' ';
    for (qsizetype at = 5; at + 5 < value.size(); at += 4099)
        value.replace(at, 5, "&amp;");
    PreviewBox box(nullptr);
    box.resize(376, 137);
    box.show();
    QCoreApplication::processEvents();
    box.setFocus();

    double longest = 0, shown = 0;
    const char* longestStep = "";
    // Each step is what one user action costs: the handler and the repaint.
    const auto step = [&](const char* name, const std::function<void()>& action) {
        QElapsedTimer timer;
        timer.start();
        action();
        QCoreApplication::processEvents();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (shown == 0)
            shown = ms;
        else if (ms > longest) {
            longest = ms;
            longestStep = name;
        }
    };
    step("show", [&] {
        box.sink().clear();
        box.sink().append("<XML>\r\n <row>\r\n  <note>");
        box.sink().append(value);
        box.sink().append("</note>\r\n </row>\r\n</XML>");
    });
    QScrollBar* across = box.horizontalScrollBar();
    step("down to the line", [&] { for (int n = 0; n < 2; ++n) pressKey(&box, Qt::Key_Down); });
    for (int n = 1; n <= 8; ++n)
        step("scroll sideways", [&] { across->setValue(across->maximum() / 8 * n); });
    step("end of line", [&] { pressKey(&box, Qt::Key_End); });
    step("type", [&] { pressKey(&box, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); });
    step("select to line start", [&] { pressKey(&box, Qt::Key_Home, Qt::ShiftModifier); });
    step("move left", [&] { pressKey(&box, Qt::Key_Left); });
    for (int n = 0; n < 20; ++n)
        step("move right", [&] { pressKey(&box, Qt::Key_Right); });
    step("type", [&] { pressKey(&box, Qt::Key_B, Qt::NoModifier, QStringLiteral("b")); });
    step("erase", [&] { pressKey(&box, Qt::Key_Backspace); });
    step("undo", [&] { pressKey(&box, Qt::Key_Z, Qt::ControlModifier); });
    std::printf("16 MiB line: stored and shown in %.1f ms, longest step after %.1f ms (%s), peak memory +%.0f MiB\n",
                shown, longest, longestStep, (peakKilobytes() - before) / 1024.0);
}

// A find through the bar, from the start of the text, as the window runs it.
void timeFind(PreviewBox& box, const QString& text, bool matchCase, const char* what)
{
    PreviewFindBar* bar = box.findBar();
    bar->open(text);
    bar->findChild<QCheckBox*>()->setChecked(matchCase);
    box.select(0, 0);
    QElapsedTimer timer, turn;
    timer.start();
    turn.start();
    bar->find(false);
    double longest = turn.nsecsElapsed() / 1e6;
    while (bar->isSearching()) {
        turn.restart();
        QCoreApplication::processEvents();
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("find %s (%s): %.0f ms, %s at byte %lld, longest turn %.1f ms\n", what,
                matchCase ? "case" : "any case", ms, bar->status().isEmpty() ? "found" : "not found",
                static_cast<long long>(box.selectionStart()), longest);
}

// The median time of painting the whole view, each time at a place in the
// text not laid out before.
double paintTime(PreviewBox& box, QSize size, bool coloured)
{
    box.resize(size);
    box.setXmlColoured(coloured);
    QCoreApplication::processEvents();
    QImage image(box.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* down = box.verticalScrollBar();
    std::vector<double> times;
    for (int n = 0; n < 41; ++n) {
        down->setValue(int(qint64(down->maximum()) * (n + 1) / 43));
        QElapsedTimer timer;
        timer.start();
        box.viewport()->render(&image);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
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
    const auto yield = [&] {
        if (sinceYield.elapsed() >= 10) {
            longestWait = std::max(longestWait, sinceYield.nsecsElapsed());
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            longestTurn = std::max(longestTurn, turn.nsecsElapsed());
            sinceYield.restart();
        }
    };
    QElapsedTimer timer;
    timer.start();
    convertTable(table, box.sink(), yield);
    QCoreApplication::processEvents();  // the last paint
    const double fill = timer.nsecsElapsed() / 1e9;
    const long filledPeak = peakKilobytes();

    QImage view(box.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    timer.restart();
    box.viewport()->render(&view);
    const double firstPaint = timer.nsecsElapsed() / 1e6;
    timer.restart();
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
    box.viewport()->render(&view);
    const double endPaint = timer.nsecsElapsed() / 1e6;
    box.verticalScrollBar()->setValue(0);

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
    std::printf("first paint %.2f ms, scrolled to the end and painted in %.2f ms\n", firstPaint, endPaint);
    std::printf("longest append+repaint turn %.1f ms, longest wait between turns %.1f ms\n",
                longestTurn / 1e6, longestWait / 1e6);
    for (QSize size : {QSize(376, 137), QSize(1200, 800)}) {
        const double coloured = paintTime(box, size, true), plain = paintTime(box, size, false);
        std::printf("full view %dx%d painted in %.2f ms coloured, %.2f ms plain (median)\n", size.width(),
                    size.height(), coloured, plain);
    }
    const QString last = QStringLiteral("<id>%1</id>").arg(rows);
    timeFind(box, last, true, "the last row's id");
    timeFind(box, last.toUpper(), false, "the last row's id");
    timeFind(box, QStringLiteral("no such value"), false, "a missing value");
    longLine();
    return 0;
}
