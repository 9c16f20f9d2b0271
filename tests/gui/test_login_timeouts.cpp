#include "stuck_servers.h"
#include "test_db.h"
#include "wizard_fixture.h"

#include "db/connection.h"
#include "pages/form1.h"
#include "pages/form2.h"
#include "shell/desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {
const QString couldNotConnect = QStringLiteral(
    "Could not connect. Please check with your administrator. Make sure you are allowed to "
    "connect to your database remotely and not just through web-based control panels.");

// The layer's timeout is shortened for these tests; a login must end within
// it plus this.
constexpr int timeoutSeconds = 2;
constexpr qint64 slackMs = 3000;
const char* const childPortVariable = "ORVESSA_TEST_STUCK_PORT";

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

// The real program's desktop and a wizard on an empty settings folder; once
// it shows the login page, "Test Connection" waits on the silent server and
// the window is closed during that wait.
int closeDuringTestConnection(int argc, char** argv, quint16 port)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir folder;
    SettingsStore settings(folder.path());
    QtDesktop desktop;
    Wizard wizard(desktop, settings, folder.path());
    wizard.start();
    Form1& page = wizard.form1();
    QTimer::singleShot(0, &page, [&page, port] {
        typeLogin(page, {"127.0.0.1", "someone", "secret", "somewhere", QString::number(port)});
        page.PushButton5->click();
    });
    QTimer::singleShot(1000, &page, [&page] {
        std::printf("closing\n");
        std::fflush(stdout);
        page.close();
    });
    return QApplication::exec();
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
            f.wizard->start();
            QVERIFY2(ticks.count >= 20, qPrintable(QString::number(ticks.count)));
        }
        QVERIFY2(clock.elapsed() < bound, qPrintable(QString::number(clock.elapsed())));
        Form1& page = f.wizard->form1();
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
        QVERIFY(f.wizard->form2().isVisible());
    }

    void closingDuringTheWaitEndsTheProgram()
    {
        StuckServer server(StuckServer::Silent);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childPortVariable), QString::number(server.port()));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {});
        // The program itself keeps the layer's 15 seconds: it must end long before.
        const bool ended = child.waitForFinished(10000);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        const QString output = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(ended, qPrintable(output));
        QVERIFY2(output.contains("closing"), qPrintable(output));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(clock.elapsed() < 1000 + slackMs);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(childPortVariable))
        return closeDuringTestConnection(argc, argv,
                                         quint16(qEnvironmentVariableIntValue(childPortVariable)));
    QApplication app(argc, argv);
    TestLoginTimeouts test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_login_timeouts.moc"
