// Conversion benchmark: converts 1,000,000 data lines of 8 fields (about
// 80 MB of delimited text) with the default options into a string in memory,
// and prints the input and output sizes, the seconds taken and the output
// megabytes per second (best of three runs; 1 MB = 1,000,000 UTF-8 bytes).
// Then it converts the same text into a preview document, which keeps the
// rows to make again when read, and prints the seconds (best of three) and
// the seconds to read the whole document once, as "Finish" does.

#include "bench_table.h"
#include "preview/document_sink.h"
#include "preview/preview_document.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

namespace {
constexpr int dataLines = 1'000'000;

// Seconds of this thread's processor time: on a machine shared with other
// work it varies less than the wall time.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

class MemorySink : public XmlSink {
public:
    explicit MemorySink(qsizetype expected) { text.reserve(expected); }
    void clear() override { text.resize(0); }
    void append(QByteArrayView more) override { text.append(more); }
    QByteArray text;
};

// A small fixed generator, so every run converts the same text.
class Numbers {
public:
    quint32 next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    quint32 below(quint32 limit) { return next() % limit; }

private:
    quint32 state_ = 2013;
};

QString makeTable()
{
    static const char* const words[] = {"apple", "pear", "plum", "cherry", "fig", "lime",
                                        "walnut", "hazel", "quince", "melon"};
    static const char* const towns[] = {"Leeds", "Bristol", "Lyon", "Graz", "Porto",
                                        "Turku", "Ghent", "Brno"};
    static const char* const sizes[] = {"small", "large", "medium", "spare"};
    Numbers random;
    QString text;
    text.reserve(qsizetype(dataLines) * 84);
    text += QStringLiteral("id,product,town,price,quantity,code,note,day");
    for (int i = 1; i <= dataLines; ++i) {
        text += QStringLiteral("\r\n");
        text += QString::number(i) + QLatin1Char(',');
        text += QLatin1String(words[random.below(10)]) + QLatin1Char(',');
        // Now and then a quoted value with the separator inside it.
        if (random.below(100) == 0)
            text += QStringLiteral("\"") + QLatin1String(towns[random.below(8)])
                    + QStringLiteral(", Old Town\",");
        else
            text += QLatin1String(towns[random.below(8)]) + QLatin1Char(',');
        text += QString::number(random.below(10000000) / 100.0, 'f', 2) + QLatin1Char(',');
        text += QString::number(random.below(5000)) + QLatin1Char(',');
        text += QStringLiteral("AX-") + QString::number(1000 + random.below(9000))
                + QStringLiteral("-B,");
        // Now and then a value that needs escaping.
        text += random.below(50) == 0 ? QStringLiteral("Smith & Sons")
                                      : QLatin1String(sizes[random.below(4)]) + QLatin1Char(' ')
                                            + QLatin1String(words[random.below(10)])
                                            + QStringLiteral(" box");
        text += QLatin1Char(',');
        text += QStringLiteral("2013-%1-%2 %3:%4")
                    .arg(1 + random.below(12), 2, 10, QLatin1Char('0'))
                    .arg(1 + random.below(28), 2, 10, QLatin1Char('0'))
                    .arg(random.below(24), 2, 10, QLatin1Char('0'))
                    .arg(random.below(60), 2, 10, QLatin1Char('0'));
    }
    return text;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray table = makeTable().toUtf8();

    const XmlOptionReaders options = defaultOptions();
    ConversionHooks hooks;
    hooks.progress = [](double) {};
    hooks.yield = [] {};
    hooks.busyPointer = [](bool) {};
    int reports = 0;
    StepTrap trap(QStringLiteral("convert_bench "),
                  [&](const QString&, const QString&, int) { ++reports; });

    MemorySink sink(table.size() * 4);
    double best = 0, bestCpu = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds();
        ConvertToXml(table, options, sink, hooks, trap, ConversionSteps::tablePageNext);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (run == 0 || seconds < best)
            best = seconds;
        if (run == 0 || cpuSeconds() - cpu < bestCpu)
            bestCpu = cpuSeconds() - cpu;
    }

    double intoDocument = 0, intoDocumentCpu = 0, readBack = 0;
    qint64 documentBytes = 0;
    for (int run = 0; run < 3; ++run) {
        PreviewDocument document;
        DocumentSink documentSink(document);
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds();
        ConvertToXml(table, options, documentSink, hooks, trap, ConversionSteps::tablePageNext);
        documentSink.push();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (run == 0 || cpuSeconds() - cpu < intoDocumentCpu)
            intoDocumentCpu = cpuSeconds() - cpu;
        timer.restart();
        documentBytes = 0;
        document.forEachChunk([&](QByteArrayView chunk) { documentBytes += chunk.size(); });
        const double read = double(timer.nsecsElapsed()) / 1e9;
        if (run == 0 || seconds < intoDocument)
            intoDocument = seconds;
        if (run == 0 || read < readBack)
            readBack = read;
    }

    const double inputMb = double(table.size()) / 1e6;
    const double outputMb = double(sink.text.size()) / 1e6;
    std::printf("input      %.1f MB (%d data lines, 8 fields)\n", inputMb, dataLines);
    std::printf("output     %.1f MB\n", outputMb);
    std::printf("seconds    %.3f (best of 3), %.3f s of processor time\n", best, bestCpu);
    std::printf("throughput %.0f MB/s of output\n", outputMb / best);
    std::printf("document   %.3f s into a preview document (%.3f s of processor time), read whole in %.3f s (%.0f MB/s)%s\n",
                intoDocument, intoDocumentCpu, readBack, double(documentBytes) / 1e6 / readBack,
                documentBytes == sink.text.size() ? "" : ", SIZE DIFFERS");
    if (reports != 0) {
        std::fprintf(stderr, "%d failure reports during the conversion\n", reports);
        return 1;
    }
    return 0;
}
