#include "stuck_servers.h"
#include "test_db.h"
#include "wizard_fixture.h"

#include "base/waiting.h"
#include "db/connection.h"
#include "pages/form1.h"
#include "pages/form2.h"
#include "shell/desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

namespace {
const QString couldNotConnect = QStringLiteral(
    "Could not connect. Please check with your administrator. Make sure you are allowed to "
    "connect to your database remotely and not just through web-based control panels.");

// The layer's timeout is shortened for these tests; a login must end within
// it plus this.
constexpr int timeoutSeconds = 2;
constexpr qint64 slackMs = 3000;
const char* const childPortVariable = "ORVESSA_TEST_STUCK_PORT";
const char* const childStallVariable = "ORVESSA_TEST_STALLED_READ";

// Allocations of at least this many bytes fail; 0: none.
std::atomic<std::size_t> failLargeAllocations{0};

// Counts timer ticks, to tell that events ran during a wait.
struct Ticks {
    Ticks()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
        timer.start(20);
    }
    QTimer timer;
    int count = 0;
};

// A child run of the program as it starts for real: the real desktop and a
// wizard on an empty settings folder.
struct RealProgram {
    RealProgram(int& argc, char** argv)
        : app(argc, argv), settings(folder.path()), wizard(desktop, settings, folder.path())
    {
        QApplication::setQuitOnLastWindowClosed(false);
        StartWizard(wizard);
    }
    QApplication app;
    QTemporaryDir folder;
    SettingsStore settings;
    QtDesktop desktop;
    Wizard wizard;
};

// Once the program shows the login page, "Test Connection" waits on the
// silent server and the window is closed during that wait.
int closeDuringTestConnection(int argc, char** argv, quint16 port)
{
    RealProgram program(argc, argv);
    Form1& page = program.wizard.page<Form1>();
    QTimer::singleShot(0, &page, [&page, port] {
        typeLogin(page, {"127.0.0.1", "someone", "secret", "somewhere", QString::number(port)});
        page.PushButton5->click();
    });
    QTimer::singleShot(1000, &page, [&page] {
        std::printf("closing\n");
        std::fflush(stdout);
        page.close();
    });
    return LeaveProcess(QApplication::exec());
}

// Table page "Next >" on the big table through a go-between that stops
// passing the result on a little way in, with the real desktop; once the read
// is stalled the table page is closed. After the event loop has ended and
// the program's objects are gone, the server answers again: the call that
// was left ends on its own, using nothing that was freed.
int closeDuringStalledRead(int argc, char** argv)
{
    StallingProxy proxy(testLogin().port.toUShort(), 64 * 1024);
    int code = 0;
    {
        RealProgram program(argc, argv);
        Wizard& wizard = program.wizard;
        Form1& login = wizard.page<Form1>();
        QElapsedTimer sinceClose;
        QTimer::singleShot(0, &login, [&] {
            typeLogin(login, proxy.through(testLogin()));
            login.PushButton3->click();
            Form2& tables = wizard.page<Form2>();
            tables.List1->setCurrentItem(tables.List1->findItems("big", Qt::MatchExactly).value(0));
            tables.PushButton3->click();
        });
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!proxy.stalled() || sinceClose.isValid())
                return;
            std::printf("closing\n");
            std::fflush(stdout);
            sinceClose.start();
            QTimer::singleShot(300, [&wizard] { wizard.page<Form2>().close(); });
        });
        watch.start(20);
        code = QApplication::exec();
        std::printf("event loop ended %lld ms after the close\n", sinceClose.elapsed() - 300);
    }
    std::printf("calls left %d\n", CallsLeftRunning());
    proxy.resume();
    for (int i = 0; i < 1000 && CallsLeftRunning() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("calls left after the server answered %d\n", CallsLeftRunning());
    std::fflush(stdout);
    return LeaveProcess(code);
}

QString runChild(const char* variable, const QString& value, bool* ended)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), value);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    *ended = child.waitForFinished(60000);
    if (!*ended) {
        child.kill();
        child.waitForFinished();
    }
    QString output = QString::fromLocal8Bit(child.readAll());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        output += QStringLiteral("\n<did not end normally>");
    return output;
}
}

class TestLoginTimeouts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(Ado::connectionTimeoutDefault(), Ado::defaultConnectionTimeout);
        Ado::setConnectionTimeoutDefault(timeoutSeconds);
    }

    void loginsEndInTimeWhileTheWindowsStayAlive_data()
    {
        StuckServer::addKinds();
    }

    void loginsEndInTimeWhileTheWindowsStayAlive()
    {
        QFETCH(int, kind);
        StuckServer server{StuckServer::Kind(kind)};
        QVERIFY(server.listening());
        const qint64 bound = timeoutSeconds * 1000 + slackMs;

        // The start-up check with such remembered values: the login page comes up.
        WizardFixture f;
        f.rememberLogin(server.login());
        QElapsedTimer clock;
        clock.start();
        {
            Ticks ticks;
            StartWizard(*f.wizard);
            QVERIFY2(ticks.count >= 20, qPrintable(QString::number(ticks.count)));
        }
        QVERIFY2(clock.elapsed() < bound, qPrintable(QString::number(clock.elapsed())));
        Form1& page = f.wizard->page<Form1>();
        QVERIFY(page.isVisible());
        QVERIFY(f.desktop.messages.isEmpty());

        // "Test Connection": the failure message, in time.
        clock.restart();
        {
            Ticks ticks;
            QTest::mouseClick(page.PushButton5, Qt::LeftButton);
            QVERIFY(ticks.count >= 20);
        }
        QVERIFY2(clock.elapsed() < bound, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(f.desktop.takeTexts(), QStringList({couldNotConnect}));
        QCOMPARE(page.MousePointer(), int(Pointer::Default));

        // "Next >": silence, and the login page stays.
        clock.restart();
        {
            Ticks ticks;
            QTest::mouseClick(page.PushButton3, Qt::LeftButton);
            QVERIFY(ticks.count >= 20);
        }
        QVERIFY2(clock.elapsed() < bound, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(f.desktop.messages.isEmpty());
        QVERIFY(page.isVisible());

        // Nothing is left blocked: good values go through at once.
        typeLogin(page, testLogin());
        QTest::mouseClick(page.PushButton3, Qt::LeftButton);
        QVERIFY(f.wizard->page<Form2>().isVisible());
    }

    // One "Next >" on the login page against a server that takes
    // connections and never answers them, from the start or after the
    // connection check: at most two logins wait (the check and the open), and
    // "Help" clicked meanwhile is answered before the handler ends.
    void oneNextWaitsAtMostTwiceAndHelpIsAnswered_data()
    {
        QTest::addColumn<bool>("checkPasses");
        QTest::addColumn<int>("logins");
        QTest::addColumn<bool>("movesOn");
        QTest::newRow("silent from the start") << false << 1 << false;
        QTest::newRow("silent after the check") << true << 2 << true;
    }

    void oneNextWaitsAtMostTwiceAndHelpIsAnswered()
    {
        QFETCH(bool, checkPasses);
        QFETCH(int, logins);
        QFETCH(bool, movesOn);
        // The check's connection is answered, or none.
        StallingProxy proxy(testLogin().port.toUShort(), 1 << 30, checkPasses ? 1 : 0);
        WizardFixture f;
        StartWizard(*f.wizard);
        Form1& page = f.wizard->page<Form1>();
        typeLogin(page, proxy.through(testLogin()));
        bool inNext = false;
        bool helpDuringNext = false;
        f.desktop.onMessage = [&](const FakeDesktop::Message& m) {
            if (m.text == helpText)
                helpDuringNext = inNext;
        };
        QTimer::singleShot(300, &page, [&page] { QTest::mouseClick(page.PushButton2, Qt::LeftButton); });
        inNext = true;
        QTest::mouseClick(page.PushButton3, Qt::LeftButton);
        inNext = false;
        QVERIFY(helpDuringNext);
        QCOMPARE(proxy.connections(), logins);
        QCOMPARE(f.wizard->page<Form2>().isVisible(), movesOn);
    }

    // An allocation that fails while the rows are read (here the buffers of
    // their blocks) is reported in the runtime's words under the step that
    // read them, and the page stays usable.
    void aFailureWhileTheRowsAreReadIsReportedUnderItsStep()
    {
        WizardFixture f;
        StartWizard(*f.wizard);
        Form1& login = f.wizard->page<Form1>();
        typeLogin(login, testLogin());
        QTest::mouseClick(login.PushButton3, Qt::LeftButton);
        Form2& page = f.wizard->page<Form2>();
        page.List1->setCurrentItem(page.List1->findItems("big", Qt::MatchExactly).value(0));
        failLargeAllocations = 16 * 1024;
        QTest::mouseClick(page.PushButton3, Qt::LeftButton);
        failLargeAllocations = 0;
        const QStringList reports = f.desktop.takeTexts();
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports[0].startsWith("Out of memory\r\nin Tessaline11/7/2013.Form2.PushButton3_Click at line 136\r\r"),
                 qPrintable(reports[0]));
        QVERIFY(page.isVisible());
        QCOMPARE(page.MousePointer(), int(Pointer::Default));
    }

    void closingTheTablePageDuringAStalledReadEndsTheProgram()
    {
        bool ended = false;
        const QString output = runChild(childStallVariable, QStringLiteral("1"), &ended);
        qDebug().noquote() << output;
        QVERIFY2(ended && output.contains("closing\nevent loop ended"), qPrintable(output));
        QVERIFY2(output.contains("calls left 1\n"), qPrintable(output));
        QVERIFY2(output.contains("calls left after the server answered 0\n"), qPrintable(output));
        QVERIFY2(!output.contains("<did not end normally>"), qPrintable(output));
    }

    void closingDuringTheWaitEndsTheProgram()
    {
        // The program itself keeps the layer's 15 seconds for the login.
        StuckServer server(StuckServer::Silent);
        bool ended = false;
        const QString output = runChild(childPortVariable, QString::number(server.port()), &ended);
        QVERIFY2(ended && output.contains("closing"), qPrintable(output));
        QVERIFY2(!output.contains("<did not end normally>"), qPrintable(output));
    }
};

void* operator new(std::size_t size)
{
    const std::size_t limit = failLargeAllocations;
    if (limit > 0 && size >= limit)
        throw std::bad_alloc();
    if (void* block = std::malloc(size > 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(childStallVariable))
        return closeDuringStalledRead(argc, argv);
    if (qEnvironmentVariableIsSet(childPortVariable))
        return closeDuringTestConnection(argc, argv,
                                         quint16(qEnvironmentVariableIntValue(childPortVariable)));
    QApplication app(argc, argv);
    TestLoginTimeouts test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_login_timeouts.moc"
