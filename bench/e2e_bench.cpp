// End-to-end export through the real pages, offscreen: "Next >" on the
// table page (reading and converting into the preview), "Next >" on the
// options page and "Finish" on the save page. The clicks are made from the
// running event loop, one after the other as each page is ready, so a 1 ms
// timer running all along sees every stretch the loop spent without
// processing events.
//
//   e2e_bench LOGIN_ENV TABLE OUTPUT_FILE
//
// Prints "key value" lines on standard output (times in seconds, gaps in
// milliseconds, memory in KiB) and a summary on standard error. Exits 1 when
// the export did not complete or a message box came up.

#include "peak_memory.h"
#include "pages/form1.h"
#include "pages/form2.h"
#include "pages/form3.h"
#include "pages/form4.h"
#include "base/huge_pages.h"
#include "base/settings_store.h"
#include "shell/wizard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <cstdio>
#include <functional>

namespace {

// Answers every message box with Yes (a question) or OK, and counts them:
// during a clean export none comes up.
class BenchDesktop : public QtDesktop {
public:
    MessageAnswer messageBox(QWidget*, const QString& text, const QString& title, MessageIcon,
                             MessageButtons) override
    {
        std::fprintf(stderr, "message [%s]: %s\n", qPrintable(title), qPrintable(text));
        ++messages;
        return MessageAnswer::Yes;
    }
    bool saveFileDialog(QWidget*, SaveDialog&) override { return false; }
    void openWebPage(const QUrl&) override {}
    void endProgram() override {}

    int messages = 0;
};

QMap<QString, QString> readLogin(const QString& path)
{
    QMap<QString, QString> values;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                values.insert(line.left(eq), line.mid(eq + 1));
        }
    }
    return values;
}

// An export that has not ended by then is stuck.
constexpr qint64 timeLimitNs = 30LL * 60 * 1000 * 1000 * 1000;

enum Phase { Reading, Converting, Paging, Saving, PhaseCount };
constexpr std::array<const char*, PhaseCount> phaseNames = {"reading", "converting", "paging",
                                                            "saving"};

// Drives one export and watches the event loop while it runs. Phases are
// told apart by what the pages show: converting once the options page holds
// the table text or any preview, paging once that page is up and no long
// handler runs, saving from the click on "Finish".
class ExportRun {
public:
    ExportRun(Wizard& wizard, BenchDesktop& desktop, QString output)
        : wizard_(wizard), desktop_(desktop), output_(std::move(output))
    {
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(1);
        QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
    }

    void start()
    {
        clock_.start();
        ticker_.start();
        lastTick_ = 0;
        enter(Reading);
        wizard_.page<Form2>().PushButton3->click();
        waitFor([this] { return optionsPageReady(); }, [this] {
            wizard_.page<Form3>().PushButton7->click();
            waitFor([this] { return wizard_.loaded<Form4>() && wizard_.page<Form4>().isVisible(); },
                    [this] {
                        Form4& save = wizard_.page<Form4>();
                        save.Text1->setText(output_);
                        enter(Saving);
                        save.PushButton6->click();
                        waitFor([this] { return fileWritten(); }, [this] { finish(true); });
                    });
        });
    }

    void report() const
    {
        const double total = double(phaseStart_[PhaseCount]) / 1e9;
        std::printf("seconds %.3f\n", total);
        for (int p = 0; p < PhaseCount; ++p) {
            std::printf("%s_seconds %.3f\n", phaseNames[p],
                        double(phaseStart_[p + 1] - phaseStart_[p]) / 1e9);
            std::printf("%s_gap_ms %.1f\n", phaseNames[p], double(phaseGap_[p]) / 1e6);
        }
        std::printf("gap_ms %.1f\n", double(longestGap_) / 1e6);
        std::printf("gap_phase %s\n", qPrintable(longestGapPhases_));
        std::printf("peak_kib %ld\n", peakKb_);
        std::printf("output_bytes %lld\n", QFileInfo(output_).size());
        std::printf("messages %d\n", desktop_.messages);
        std::fprintf(stderr,
                     "%.2f s (reading %.2f, converting %.2f, paging %.2f, saving %.2f); "
                     "longest event-loop gap %.1f ms while %s; peak memory %ld KiB; "
                     "%lld bytes written\n",
                     total, double(phaseStart_[1] - phaseStart_[0]) / 1e9,
                     double(phaseStart_[2] - phaseStart_[1]) / 1e9,
                     double(phaseStart_[3] - phaseStart_[2]) / 1e9,
                     double(phaseStart_[4] - phaseStart_[3]) / 1e9, double(longestGap_) / 1e6,
                     qPrintable(longestGapPhases_), peakKb_, QFileInfo(output_).size());
    }

    bool succeeded() const { return succeeded_; }

private:
    // "Finish" turns into "Exit" once the file is written.
    bool fileWritten() { return wizard_.page<Form4>().PushButton6->text() == QStringLiteral("Exit"); }

    bool optionsPageReady()
    {
        return wizard_.loaded<Form3>() && wizard_.page<Form3>().isVisible() && !wizard_.longRunActive();
    }

    // Runs `then` from the event loop once `ready` holds; gives up when a
    // message came up and no handler is still at work, or after timeLimitNs.
    void waitFor(std::function<bool()> ready, std::function<void()> then)
    {
        ready_ = std::move(ready);
        then_ = std::move(then);
    }

    void enter(Phase phase)
    {
        const qint64 now = clock_.nsecsElapsed();
        for (int p = phase_ + 1; p <= phase; ++p)
            phaseStart_[p] = now;
        phase_ = phase;
        gapPhases_ |= 1u << phase;
    }

    void observePhase()
    {
        if (phase_ == Reading && wizard_.loaded<Form3>()) {
            Form3& options = wizard_.page<Form3>();
            if (!options.Text1.text().isEmpty() || options.PushButton7->isEnabled())
                enter(Converting);
        }
        if (phase_ == Converting && optionsPageReady())
            enter(Paging);
    }

    void tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        observePhase();
        const qint64 gap = now - lastTick_;
        lastTick_ = now;
        for (int p = 0; p < PhaseCount; ++p) {
            if (gapPhases_ & (1u << p))
                phaseGap_[p] = std::max(phaseGap_[p], gap);
        }
        if (gap > longestGap_) {
            longestGap_ = gap;
            QStringList names;
            for (int p = 0; p < PhaseCount; ++p) {
                if (gapPhases_ & (1u << p))
                    names << QString::fromLatin1(phaseNames[p]);
            }
            longestGapPhases_ = names.join(QLatin1Char('+'));
        }
        gapPhases_ = 1u << phase_;

        if (finished_ || !ready_)
            return;
        if (ready_()) {
            ready_ = nullptr;
            // Clicked from the loop itself: a click inside this slot would
            // keep the timer from firing until the click returned.
            QTimer::singleShot(0, then_);
        } else if ((desktop_.messages > 0 && !wizard_.longRunActive()) || now > timeLimitNs) {
            finish(false);
        }
    }

    void finish(bool succeeded)
    {
        // The last stretch ends with the tick that saw the file written.
        phaseStart_[PhaseCount] = lastTick_;
        for (int p = phase_ + 1; p < PhaseCount; ++p)
            phaseStart_[p] = lastTick_;
        finished_ = true;
        succeeded_ = succeeded && desktop_.messages == 0;
        ticker_.stop();
        peakKb_ = peakKilobytes();
        QCoreApplication::quit();
    }

    Wizard& wizard_;
    BenchDesktop& desktop_;
    QString output_;
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 lastTick_ = 0;
    Phase phase_ = Reading;
    unsigned gapPhases_ = 0;  // the phases seen since the last tick, one bit each
    std::array<qint64, PhaseCount + 1> phaseStart_{};
    std::array<qint64, PhaseCount> phaseGap_{};
    qint64 longestGap_ = 0;
    QString longestGapPhases_;
    std::function<bool()> ready_;
    std::function<void()> then_;
    bool finished_ = false;
    bool succeeded_ = false;
    long peakKb_ = -1;
};
}

int main(int argc, char* argv[])
{
    StartWithHugePages(argv);  // as the program itself does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: e2e_bench LOGIN_ENV TABLE OUTPUT_FILE\n");
        return 2;
    }
    const auto login = readLogin(QString::fromLocal8Bit(argv[1]));
    const QString table = QString::fromLocal8Bit(argv[2]);
    const QString output = QString::fromLocal8Bit(argv[3]);
    QFile::remove(output);

    // A program folder and settings of its own: no start screen, no skin.
    QTemporaryDir scratch;
    BenchDesktop desktop;
    SettingsStore settings(scratch.path());
    Wizard wizard(desktop, settings, scratch.path());

    // The login page's "Next >" lists the tables; not part of the figures.
    Form1& login1 = wizard.page<Form1>();
    login1.Text1->setText(login.value("SERVER"));
    login1.Text2->setText(login.value("USER"));
    login1.Text3->setText(login.value("PASSWORD"));
    login1.Text4->setText(login.value("DATABASE"));
    login1.Text5->setText(login.value("PORT"));
    login1.PushButton3->click();
    Form2& tables = wizard.page<Form2>();
    const auto found = tables.List1->findItems(table, Qt::MatchExactly);
    if (found.isEmpty() || desktop.messages > 0) {
        std::fprintf(stderr, "e2e_bench: no table %s\n", qPrintable(table));
        return 1;
    }
    tables.List1->setCurrentItem(found.constFirst());

    ExportRun run(wizard, desktop, output);
    QTimer::singleShot(0, [&run] { run.start(); });
    app.exec();
    run.report();
    return run.succeeded() ? 0 : 1;
}
