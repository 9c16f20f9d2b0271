/*
 * These GUI tests drive the wizard's login page (Form1) through a WizardFixture, whose FakeDesktop
 * records message boxes instead of showing them. Each test builds its own fixture, starts the
 * wizard, types and clicks with QTest, then checks the recorded messages, the remembered settings
 * and the page's widgets. The error-report helpers are checked first on their own, both as a text
 * builder and as a desktop call. Tests that need a reachable server fill the boxes with typeLogin
 * and testLogin().
 */
#include "fake_desktop.h"
#include "test_db.h"
#include "wizard_fixture.h"

#include "pages/form1.h"
#include "pages/form2.h"
#include "shell/error_report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {
// Every failed "Test Connection" must show exactly this text, compared whole, so any change to the
// page's wording has to be copied here.
const QString couldNotConnect = QStringLiteral(
    "Could not connect. Please check with your administrator. Make sure you are allowed to "
    "connect to your database remotely and not just through web-based control panels.");
}

class TestLoginPage : public QObject {
    Q_OBJECT
private slots:
    // ErrorReportText joins the message, "\r\n", the location followed by "at line N", then "\r\r"
    // and the support request. The location's trailing space is what separates it from "at".
    void errorReportTextAndBox()
    {
        const QString text = ErrorReportText(QStringLiteral("Disk full\r\nreally"),
                                             QStringLiteral("in Tessaline11/7/2013.Form4.PushButton6_Click "), 116);
        // The message's own "\r\n" is kept as it is, and a second "\r\n" then sets the location
        // apart.
        QCOMPARE(text, QStringLiteral("Disk full\r\nreally\r\nin Tessaline11/7/2013.Form4.PushButton6_Click at line 116\r\r"
                                      "Please email screenshot of this message to ")
                           + supportAddress);
        QCOMPARE(ErrorReportText(QString(), QStringLiteral("L "), 100),
                 QStringLiteral("\r\nL at line 100\r\rPlease email screenshot of this message to ") + supportAddress);

        FakeDesktop desktop;
        // With a null parent, exactly one box is recorded: a warning with only an OK button.
        ErrorReport(desktop, nullptr, QStringLiteral("x"), QStringLiteral("L "), 102);
        QCOMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages[0].title, QStringLiteral("Application Error"));
        QCOMPARE(desktop.messages[0].icon, MessageIcon::Warning);
        QCOMPARE(desktop.messages[0].buttons, MessageButtons::Ok);
    }

    void firstStartFillsDefaultsAndRemembersEveryChange()
    {
        WizardFixture f;
        Form1& page = f.wizard->page<Form1>();
        // On first start the boxes hold defaults: server "localhost", an empty user and port
        // "3306".
        QCOMPARE(page.Text1->text(), QStringLiteral("localhost"));
        QCOMPARE(page.Text2->text(), QString());
        QCOMPARE(page.Text5->text(), QStringLiteral("3306"));
        // Loading was a change: the defaults are in the store now, the empty ones are not.
        QCOMPARE(f.remembered("MyServer"), QStringLiteral("localhost"));
        QCOMPARE(f.remembered("MyPort"), QStringLiteral("3306"));
        // "<missing>" is what remembered() returns for a key that was never written.
        QCOMPARE(f.remembered("MyUser"), QStringLiteral("<missing>"));
        QVERIFY(f.desktop.messages.isEmpty());

        StartWizard(*f.wizard);
        QVERIFY(page.isVisible());
        page.Text4->setFocus();
        QStringList seen;
        // Every keystroke counts as a change, so the store is written after each character and
        // reads "a", "ab", "abc" in turn.
        for (const char* key : {"a", "b", "c"}) {
            QTest::keyClicks(page.Text4, QString::fromLatin1(key));
            seen << f.remembered("MyDatabase");
        }
        QCOMPARE(seen, QStringList({"a", "ab", "abc"}));
        // Punctuation such as ';' and '}' is stored unchanged, while the box shows one of the
        // style's password characters per typed character: 8 here.
        QTest::keyClicks(page.Text3, QStringLiteral("s;e}cret"));
        QCOMPARE(f.remembered("MyPassword"), QStringLiteral("s;e}cret"));
        QCOMPARE(page.Text3->displayText(), QString(8, QChar(page.Text3->style()->styleHint(
                                                         QStyle::SH_LineEdit_PasswordCharacter))));

        // Clearing the box stores an empty string rather than deleting the key, so after a restart
        // the server box stays empty instead of going back to "localhost".
        page.Text1->clear();
        QCOMPARE(f.remembered("MyServer"), QString());
        Wizard& next = f.restart();
        QCOMPARE(next.page<Form1>().Text1->text(), QString());  // the key exists now
        QCOMPARE(next.page<Form1>().Text4->text(), QStringLiteral("abc"));
    }

    void focusSelectsTheWholeBox()
    {
        WizardFixture f;
        StartWizard(*f.wizard);
        Form1& page = f.wizard->page<Form1>();
        page.Text5->setFocus();
        // Focus arrives through queued events, so this waits for it before checking the selection.
        QTRY_VERIFY(page.Text5->hasFocus());
        QCOMPARE(page.Text5->selectedText(), QStringLiteral("3306"));
        // Because the whole value was selected, typing "4" replaces "3306" instead of appending to
        // it.
        QTest::keyClicks(page.Text5, QStringLiteral("4"));
        QCOMPARE(page.Text5->text(), QStringLiteral("4"));
    }

    void testConnectionAndHelpMessages()
    {
        WizardFixture f;
        StartWizard(*f.wizard);
        Form1& page = f.wizard->page<Form1>();
        const ConnectionSettings good = testLogin();

        typeLogin(page, good);
        QTest::mouseClick(page.PushButton5, Qt::LeftButton);
        QCOMPARE(f.desktop.takeTexts(), QStringList({"Connection successful."}));
        // After the handler returns, the mouse pointer is back to Default.
        QCOMPARE(page.MousePointer(), int(Pointer::Default));

        ConnectionSettings wrongPassword = good;
        wrongPassword.password += "x";
        ConnectionSettings unknownHost = good;
        unknownHost.server = QStringLiteral("no-such-host.invalid");
        ConnectionSettings closedPort = good;
        closedPort.port = QStringLiteral("1");
        ConnectionSettings wordPort = good;
        wordPort.port = QStringLiteral("port");
        // The bad cases are a wrong password, a host under the reserved ".invalid" domain that
        // never resolves, port 1, a port that is not a number, and all fields empty. Each must
        // give one box with no icon and the same text. takeTexts() empties the record, so each
        // pass starts again from zero.
        for (const ConnectionSettings& bad :
             {wrongPassword, unknownHost, closedPort, wordPort, ConnectionSettings{}}) {
            typeLogin(page, bad);
            QElapsedTimer clock;
            clock.start();
            QTest::mouseClick(page.PushButton5, Qt::LeftButton);
            QCOMPARE(f.desktop.messages.size(), 1);
            QCOMPARE(f.desktop.messages[0].title, QStringLiteral("Quillborne"));
            QCOMPARE(f.desktop.messages[0].icon, MessageIcon::None);
            QCOMPARE(f.desktop.takeTexts(), QStringList({couldNotConnect}));
            QCOMPARE(page.MousePointer(), int(Pointer::Default));
        }

        // The help text uses "\r\r" for paragraph breaks and must contain no '\n' at all.
        QTest::mouseClick(page.PushButton2, Qt::LeftButton);
        const QStringList help = f.desktop.takeTexts();
        QCOMPARE(help.size(), 1);
        QVERIFY(help[0].startsWith("If you cannot establish connection to your database with this program, please go to: \r\r"));
        QVERIFY(help[0].contains("\r\rDownload and install the MySQL GUI Tools. Use the MySQL Query Browser. Try to connect to the same database"));
        QVERIFY(help[0].endsWith("\r\r Finally, make sure your host allows a direct connection to your MySQL database -- not a web based connection, for example."));
        QVERIFY(!help[0].contains('\n'));
    }

    // With wrong values, "Next >" shows nothing and stays on the login page.
    void nextWithBadValuesDoesNothingVisible()
    {
        WizardFixture f;
        StartWizard(*f.wizard);
        Form1& page = f.wizard->page<Form1>();
        ConnectionSettings bad = testLogin();
        bad.password = QStringLiteral("wrong");
        typeLogin(page, bad);
        QTest::mouseClick(page.PushButton3, Qt::LeftButton);
        QVERIFY(f.desktop.messages.isEmpty());
        QVERIFY(page.isVisible());
    }

    void clicksDuringALongHandlerAreNotLost()
    {
        WizardFixture f;
        StartWizard(*f.wizard);
        Form1& page = f.wizard->page<Form1>();
        typeLogin(page, testLogin());
        {
            // "Help" answers at once; "Test Connection" waits for the end.
            Wizard::LongRun busy(*f.wizard);
            QTest::mouseClick(page.PushButton2, Qt::LeftButton);
            QTest::mouseClick(page.PushButton5, Qt::LeftButton);
            QCOMPARE(f.desktop.messages.size(), 1);
        }
        QTRY_COMPARE(f.desktop.messages.size(), 2);
        QCOMPARE(f.desktop.messages.last().text, QStringLiteral("Connection successful."));
    }
};

QTEST_MAIN(TestLoginPage)
#include "test_login_page.moc"
