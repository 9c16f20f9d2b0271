// Exports one table through the real pages (offscreen): the table page's
// "Next >" (reading and converting into the preview), then "Finish" on the
// save page. Prints the time of each and the peak memory of the process.
//
//   export_bench LOGIN_ENV TABLE [OUTPUT_FILE]

#include "db/connection_string.h"
#include "pages/form1.h"
#include "pages/form2.h"
#include "pages/form3.h"
#include "pages/form4.h"
#include "shell/core/settings_store.h"
#include "shell/wizard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

namespace {
// Answers every message box with Yes and counts them. main exits 1 when the count is not zero, so
// any box that comes up during the run marks it as failed.
class BenchDesktop : public QtDesktop {
public:
    MessageAnswer messageBox(QWidget*, const QString& text, const QString& title, MessageIcon,
                             MessageButtons) override
    {
        std::fprintf(stderr, "message [%s]: %s\n", qPrintable(title), qPrintable(text));
        ++messages;
        return MessageAnswer::Yes;
    }
    void endProgram() override {}
    int messages = 0;
};

// Returns the VmHWM entry of /proc/self/status as written there, number and unit together, or "?"
// when the file cannot be opened or has no such line. Example: "VmHWM:    123456 kB" loses its
// six-character key to mid(6), and trimmed() leaves "123456 kB".
QString peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    }
    return QStringLiteral("?");
}

// Reads KEY=VALUE lines. A line without '=', or starting with it, is skipped because eq must be
// above 0. A later duplicate key replaces the earlier one, and the value keeps everything after
// the first '=', so "PASSWORD=a=b" gives "a=b". A file that cannot be opened yields an empty map.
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
}

int main(int argc, char* argv[])
{
    // Must come before QApplication is built, because the platform plugin is chosen in its
    // constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: export_bench LOGIN_ENV TABLE [OUTPUT_FILE]\n");
        return 2;
    }
    const auto login = readLogin(QString::fromLocal8Bit(argv[1]));
    const QString table = QString::fromLocal8Bit(argv[2]);
    // Holds the settings and, without a third argument, the output file. Both are removed when
    // scratch goes out of scope at the end of main.
    QTemporaryDir scratch;
    const QString output = argc > 3 ? QString::fromLocal8Bit(argv[3]) : scratch.filePath("out.xml");

    BenchDesktop desktop;
    SettingsStore settings(scratch.path());
    Wizard wizard(desktop, settings, scratch.path());
    Form1& form1 = wizard.form1();
    form1.Text1->setText(login.value("SERVER"));
    form1.Text2->setText(login.value("USER"));
    form1.Text3->setText(login.value("PASSWORD"));
    form1.Text4->setText(login.value("DATABASE"));
    form1.Text5->setText(login.value("PORT"));
    form1.PushButton3_Click();

    Form2& form2 = wizard.form2();
    const auto found = form2.List1->findItems(table, Qt::MatchExactly);
    if (found.isEmpty()) {
        std::fprintf(stderr, "no table %s\n", qPrintable(table));
        return 1;
    }
    form2.List1->setCurrentItem(found.first());

    QElapsedTimer clock;
    clock.start();
    // Timed around a direct handler call with no event loop running, so the figure covers
    // everything the handler does before it returns.
    form2.PushButton3_Click();
    const double exportSeconds = clock.nsecsElapsed() / 1e9;
    // Counts characters of the preview text, so the "MB" printed below means millions of
    // characters, not bytes.
    const qint64 previewChars = wizard.form3().previewText().size();

    wizard.form3().PushButton7_Click();
    wizard.form4().Text1->setText(output);
    clock.restart();
    wizard.form4().PushButton6_Click();
    const double saveSeconds = clock.nsecsElapsed() / 1e9;

    std::printf("table %s: read and converted in %.2f s, preview %.1f MB; saved in %.2f s "
                "(%.1f MB); peak memory %s; messages %d\n",
                qPrintable(table), exportSeconds, previewChars / 1e6, saveSeconds,
                QFileInfo(output).size() / 1e6, qPrintable(peakMemory()), desktop.messages);
    // The exit status depends only on the message count, not on the size of the saved file.
    return desktop.messages == 0 ? 0 : 1;
}
