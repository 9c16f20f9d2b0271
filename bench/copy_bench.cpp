// Copy benchmark, the window's half: converts a table of N rows (the
// preview benchmark's shape with wider notes, about 358 bytes of XML a row)
// into a preview box in a real window, writes the box's text as it stands
// to FILE, prints "window ID pid PID bytes SIZE" and runs until closed.
// scripts/copy-check drives it from outside: Ctrl+A, Ctrl+C, an edit,
// pastes through xclip, with the window pinged throughout (window_ping).
//   QT_QPA_PLATFORM=xcb copy_bench FILE [ROWS]
// ROWS defaults to 1,000,000.

#include "bench_table.h"
#include "base/huge_pages.h"
#include "preview/widget/preview_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    StartWithHugePages(argv);  // as the program itself does
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: copy_bench FILE [ROWS]\n");
        return 2;
    }
    const int rows = argc > 2 ? QByteArray(argv[2]).toInt() : 1'000'000;

    QWidget window;
    auto* box = new PreviewBox(&window);
    (new QVBoxLayout(&window))->addWidget(box);
    window.resize(800, 600);
    window.show();

    // Accents, CJK and markup to escape, as real notes have.
    const QString tail = QStringLiteral(" \u2013 caf\u00e9 cr\u00e8me & <b>gr\u00fcn</b> \u6771\u4eac \u2013 ").repeated(3);
    QElapsedTimer sinceYield;
    sinceYield.start();
    convertTable(makeTable(rows, tail).toUtf8(), box->sink(), [&] {
        if (sinceYield.elapsed() >= 10) {
            QCoreApplication::processEvents();
            sinceYield.restart();
        }
    });
    box->flush();

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    box->document().forEachChunk([&](QByteArrayView chunk) { file.write(chunk.data(), chunk.size()); });
    file.close();

    box->setFocus();
    std::printf("window %llu pid %lld bytes %lld\n", static_cast<unsigned long long>(window.winId()),
                static_cast<long long>(getpid()), static_cast<long long>(box->document().size()));
    std::fflush(stdout);
    return app.exec();
}
