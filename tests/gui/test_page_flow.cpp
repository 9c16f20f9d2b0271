/*
 * Drives the wizard's pages through a WizardFixture and checks which page is shown after start-up,
 * after clicks and after closing. Remembered login settings that connect go straight to the table
 * list. Settings that fail stay on the login page. An empty database still opens the list. Closing
 * any page ends the program, and the mouse pointer follows per-control rules. Each test builds its
 * own fixture and seeds it (remembered login, files in its program folder) before calling
 * StartWizard. Afterwards it reads messages, texts and the ended state back from the fixture.
 */
#include "test_catalog.h"
#include "test_db.h"
#include "wizard_fixture.h"

#include "pages/form1.h"
#include "pages/form2.h"
#include "pages/form3.h"
#include "pages/form4.h"
#include "pages/splash.h"
#include "shell/window_helpers.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// Collects the item texts in row order, so two calls can be compared to see whether the list was
// rebuilt or appended to.
QStringList listed(const Form2& page)
{
    QStringList names;
    for (int i = 0; i < page.List1->count(); ++i)
        names << page.List1->item(i)->text();
    return names;
}

// The extra MouseMove with no button is sent with sendEvent, so the control handles it before
// moveOver returns and the pointer checks right after the call see its effect.
void moveOver(QWidget* control)
{
    QTest::mouseMove(control, control->rect().center());
    QMouseEvent move(QEvent::MouseMove, QPointF(control->rect().center()),
                     control->mapToGlobal(QPointF(control->rect().center())), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &move);
}

// Copies the hand cursor file from the resources folder under the source path given in the
// environment into the fixture's program folder. QFile::copy fails if the target already exists,
// and QVERIFY then stops the test.
void installHand(const QString& programFolder)
{
    QVERIFY(QFile::copy(qEnvironmentVariable("ORVESSA_SOURCE_DIR") + "/resources/HAND-M.CUR",
                        programFolder + "/HAND-M.CUR"));
}
}

class TestPageFlow : public QObject {
    Q_OBJECT
private slots:
    void rememberedValuesThatConnectOpenOnTheTablePage()
    {
        WizardFixture f;
        f.rememberLogin(testLogin());
        StartWizard(*f.wizard);
        // With a working remembered login, start-up passes the login page and shows no message.
        Form2& tables = f.wizard->page<Form2>();
        QVERIFY(tables.isVisible());
        QVERIFY(!f.wizard->page<Form1>().isVisible());
        QVERIFY(f.desktop.messages.isEmpty());
        const QStringList names = listed(tables);
        // The server's own order, blanks and backquotes as they are.
        QCOMPARE(names, testTableNames());
        QVERIFY(names.contains("order items"));
        QVERIFY(names.contains("odd`name"));
        // The first table is selected on arrival.
        QCOMPARE(tables.List1->currentRow(), 0);

        // Back and on again lists the tables once, not twice.
        QTest::mouseClick(tables.PushButton2, Qt::LeftButton);
        QVERIFY(f.wizard->page<Form1>().isVisible());
        QVERIFY(!tables.isVisible());
        // Row 3 is picked before going forward again. The checks below then show that the list
        // comes back the same, not doubled, and that the selection is reset to row 0.
        tables.List1->setCurrentRow(3);
        QTest::mouseClick(f.wizard->page<Form1>().PushButton3, Qt::LeftButton);
        QCOMPARE(listed(tables), names);
        QCOMPARE(tables.List1->currentRow(), 0);
        QVERIFY(tables.isVisible());
    }

    void rememberedValuesThatDoNotConnectStayOnTheLoginPage()
    {
        WizardFixture f;
        ConnectionSettings login = testLogin();
        // A wrong password makes the remembered connection fail. The login page keeps that value
        // in Text3 and shows no message.
        login.password = QStringLiteral("not the password");
        f.rememberLogin(login);
        StartWizard(*f.wizard);
        QVERIFY(f.wizard->page<Form1>().isVisible());
        QCOMPARE(f.wizard->page<Form1>().Text3->text(), QStringLiteral("not the password"));
        QVERIFY(f.desktop.messages.isEmpty());
    }

    void anEmptyDatabaseStillShowsTheTablePage()
    {
        WizardFixture f;
        ConnectionSettings login = testLogin();
        login.database = emptyTestDatabase();
        f.rememberLogin(login);
        StartWizard(*f.wizard);
        Form2& tables = f.wizard->page<Form2>();
        QVERIFY(tables.isVisible());
        QCOMPARE(tables.List1->count(), 0);
        // A current row of -1 means nothing is selected, so the Enter below has no table to go on
        // with.
        QCOMPARE(tables.List1->currentRow(), -1);
        QTest::keyClick(tables.List1, Qt::Key_Return);  // Enter in the list is "Next >"
        // The prompt arrives through takeTexts while messages stays empty. The page keeps the
        // default pointer, and Form3 is never loaded.
        QCOMPARE(f.desktop.takeTexts(), QStringList({"Please select a table"}));
        QCOMPARE(f.desktop.messages.size(), 0);
        QVERIFY(tables.isVisible());
        QCOMPARE(tables.MousePointer(), int(Pointer::Default));
        QVERIFY(!f.wizard->loaded<Form3>());
    }

    void closingAnyPageEndsTheProgram()
    {
        // Each page is closed in a fresh fixture, so endCalls counts one run only. show() comes
        // first so that close() acts on a visible window.
        for (int page = 1; page <= 4; ++page) {
            WizardFixture f;
            StartWizard(*f.wizard);
            QWidget* window = nullptr;
            switch (page) {
            case 1: window = &f.wizard->page<Form1>(); break;
            case 2: window = &f.wizard->page<Form2>(); break;
            case 3: window = &f.wizard->page<Form3>(); break;
            default: window = &f.wizard->page<Form4>(); break;
            }
            window->show();
            window->close();
            QVERIFY(f.wizard->ended());
            QCOMPARE(f.desktop.endCalls, 1);
            QVERIFY(!f.wizard->page<Form1>().isVisible());
        }
    }

    void closingInTheMiddleOfALongHandlerEndsIt()
    {
        WizardFixture f;
        f.rememberLogin(testLogin());
        StartWizard(*f.wizard);
        Form2& tables = f.wizard->page<Form2>();
        // The zero-delay timer queued below fires only when the handler next processes events. The
        // close therefore lands in the middle of reading the table "big", once the bar is above
        // zero.
        tables.List1->setCurrentRow(testTableNames().indexOf("big"));
        // Closed at the first yield after the reading has moved the bar.
        QObject::connect(tables.ProgressBar1, &QProgressBar::valueChanged, &tables, [&](int value) {
            if (value > 0)
                QTimer::singleShot(0, &tables, [&] { tables.close(); });
        });
        QTest::mouseClick(tables.PushButton3, Qt::LeftButton);
        QVERIFY(f.wizard->ended());
        // Form3 may or may not have been loaded by then; either way it must not be showing.
        QVERIFY(!f.wizard->loaded<Form3>() || !f.wizard->page<Form3>().isVisible());
        QVERIFY(f.desktop.messages.isEmpty());
    }

    void pointerRule()
    {
        {
            // Without the hand picture the custom pointer is the arrow.
            WizardFixture f;
            // This fixture has no hand file in its program folder, so hasMouseIcon is false and
            // Custom is drawn as the arrow.
            StartWizard(*f.wizard);
            Form1& page = f.wizard->page<Form1>();
            QVERIFY(!page.hasMouseIcon());
            moveOver(page.PushButton3);
            QCOMPARE(page.MousePointer(), int(Pointer::Custom));
            QCOMPARE(page.shownPointerShape(), Qt::ArrowCursor);
        }
        WizardFixture f;
        // The hand file is copied in before start, so the page has a mouse icon and Custom over a
        // button is drawn as a bitmap cursor.
        installHand(f.programDir.path());
        StartWizard(*f.wizard);
        Form1& page = f.wizard->page<Form1>();
        QVERIFY(page.hasMouseIcon());
        moveOver(page.PushButton5);
        QCOMPARE(page.MousePointer(), int(Pointer::Custom));
        QCOMPARE(page.shownPointerShape(), Qt::BitmapCursor);
        // Text2 sets Default, which is drawn as the arrow.
        moveOver(page.Text2);
        QCOMPARE(page.MousePointer(), int(Pointer::Default));
        QCOMPARE(page.shownPointerShape(), Qt::ArrowCursor);
        // The port box is in neither column: the pointer stays as it was.
        moveOver(page.PushButton2);
        // PushButton2 sets Custom first, so after Text5 the value is still Custom.
        moveOver(page.Text5);
        QCOMPARE(page.MousePointer(), int(Pointer::Custom));
        // A busy page keeps its hourglass.
        page.setMousePointer(Pointer::Busy);
        // While Busy, moving over a button and over Frame1 changes nothing, and Busy is drawn as
        // the wait cursor.
        moveOver(page.PushButton3);
        moveOver(page.Frame1);
        QCOMPARE(page.MousePointer(), int(Pointer::Busy));
        QCOMPARE(page.shownPointerShape(), Qt::WaitCursor);

        Form2& tables = f.wizard->page<Form2>();
        QVERIFY(tables.hasMouseIcon());
        moveOver(tables.PushButton2);
        QCOMPARE(tables.MousePointer(), int(Pointer::Custom));
        // Mouse events over the list land on its viewport, so that is the widget moved over here.
        moveOver(tables.List1->viewport());
        QCOMPARE(tables.MousePointer(), int(Pointer::Default));
    }

    void startScreenAtStartUp()
    {
        WizardFixture f;
        // A 60x40 picture saved as Splash/start.png makes start-up show the Splash page. The
        // timer, set before StartWizard, samples its visibility 500 ms in. Afterwards the splash
        // is hidden and Form1 shows.
        QDir(f.programDir.path()).mkdir("Splash");
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(f.programDir.path() + "/Splash/start.png"));
        bool splashSeen = false;
        QTimer::singleShot(500, [&] { splashSeen = f.wizard->page<Splash>().isVisible(); });
        StartWizard(*f.wizard);
        QVERIFY(splashSeen);
        QVERIFY(!f.wizard->page<Splash>().isVisible());
        QVERIFY(f.wizard->page<Form1>().isVisible());
    }
};

// QTEST_MAIN supplies main(), and the .moc include brings in the meta-object code for the Q_OBJECT
// class declared in this .cpp file.
QTEST_MAIN(TestPageFlow)
#include "test_page_flow.moc"
