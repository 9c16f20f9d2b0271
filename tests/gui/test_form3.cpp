/*
 * Tests the options page (Form3) on its own. Each test builds a WizardFixture, shows the page,
 * puts table text into Text1 and presses Enter in the root tag box, which acts as "Apply Changes".
 * It then checks the preview, the Next button, the progress bar, the mouse pointer and the
 * fixture's desktop messages. The conversion reads the stored Text1, not the preview, and writes
 * through the page's XmlSink into the PreviewBox, returning to the event loop as it goes. Next
 * follows whether the preview holds any text, whether typed or converted.
 */
#include "wizard_fixture.h"

#include "pages/form2.h"
#include "pages/form3.h"
#include "pages/form4.h"
#include "preview/widget/preview_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

namespace {
// Comma-separated rows with a header line and CR LF line ends; exampleXml is their conversion with
// the default tags.
const QByteArray exampleTable = "id,name\r\n1,apple\r\n2,pear";
const QString exampleXml = QStringLiteral(
    "<XML>\r\n <row>\r\n  <id>1</id>\r\n  <name>apple</name>\r\n </row>\r\n"
    " <row>\r\n  <id>2</id>\r\n  <name>pear</name>\r\n </row>\r\n</XML>");

Form3& shownOptions(WizardFixture& f)
{
    Form3& page = f.wizard->page<Form3>();
    // The page is shown and activated so that visibility checks and keyboard input work.
    page.show();
    page.activateWindow();
    return page;
}

// Enter in a tag box is "Apply Changes".
void apply(Form3& page)
{
    // Text5 is the root tag box. The key is sent straight to it, so the page needs no focus.
    QTest::keyClick(page.Text5, Qt::Key_Return);
}

void moveOver(QWidget* control)
{
    // A move with no buttons at the control's centre, sent directly to it, runs the page's pointer
    // handling without a real cursor.
    QMouseEvent move(QEvent::MouseMove, QPointF(control->rect().center()),
                     control->mapToGlobal(QPointF(control->rect().center())), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &move);
}

// Row elements and their count, or an error text when the XML is not well-formed.
QString rowsOf(const QString& xml, const QString& rowTag, int& rows)
{
    // Counts start elements named rowTag at any depth, after resetting rows to 0. Rows counted
    // before an error stay in rows while the error text is returned.
    QXmlStreamReader reader(xml);
    rows = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == rowTag)
            ++rows;
    }
    return reader.hasError() ? reader.errorString() : QString();
}
}

class TestForm3 : public QObject {
    Q_OBJECT
private slots:
    void aNewPageHoldsTheDefaults()
    {
        WizardFixture f;
        Form3& page = shownOptions(f);
        QCOMPARE(page.windowTitle(), QStringLiteral("Orvessa"));
        QCOMPARE(page.Text4->text(), QStringLiteral("row"));
        QCOMPARE(page.Text5->text(), QStringLiteral("XML"));
        QCOMPARE(page.Check2->checkState(), Qt::Checked);
        QCOMPARE(page.Check2->text(), QStringLiteral("Use Row Tags"));
        QCOMPARE(page.Check1->checkState(), Qt::Checked);
        QCOMPARE(page.Text3.text(), QStringLiteral(","));
        QVERIFY(page.Text1.text().isEmpty());
        // Only the options the user may change are on show.
        QVERIFY(!page.Check1->isVisible());
        QVERIFY(!page.ProgressBar1->isVisible());
        QVERIFY(page.Text4->isVisible() && page.Text5->isVisible() && page.Check2->isVisible());
        QCOMPARE(page.Frame2->title(), QStringLiteral("Options"));
        QCOMPARE(page.PushButton17->text(), QStringLiteral("Apply Changes"));
        QVERIFY(page.previewText().isEmpty());
        // Next starts disabled because the preview is empty.
        QVERIFY(!page.PushButton7->isEnabled());
        QVERIFY(f.desktop.messages.isEmpty());
    }

    void applyChangesConvertsTheStoredTextWithTheOptionsOfThatMoment()
    {
        WizardFixture f;
        Form3& page = shownOptions(f);
        page.Text1.setText(exampleTable);
        apply(page);
        QCOMPARE(page.previewText(), exampleXml);
        QVERIFY(page.PushButton7->isEnabled());
        QCOMPARE(page.ProgressBar1->value(), 0);
        QCOMPARE(page.MousePointer(), int(Pointer::Default));
        QVERIFY(f.desktop.messages.isEmpty());

        // New tags count only from the next "Apply Changes".
        page.Text4->setText("fruit");
        page.Text5->setText("basket");
        // The preview has not changed yet.
        QCOMPARE(page.previewText(), exampleXml);
        apply(page);
        QString expected = exampleXml;
        expected.replace("<XML>", "<basket>").replace("</XML>", "</basket>");
        expected.replace("row>", "fruit>");
        QCOMPARE(page.previewText(), expected);

        page.Check2->setChecked(false);
        apply(page);
        // With row tags off, fields sit one space in from the root, with no row elements.
        QCOMPARE(page.previewText(),
                 QStringLiteral("<basket>\r\n <id>1</id>\r\n <name>apple</name>\r\n"
                                " <id>2</id>\r\n <name>pear</name>\r\n</basket>"));

        // A conversion replaces whatever the user typed, and cannot be undone.
        page.RichTextBox1->setFocus();
        QTest::keyClicks(page.RichTextBox1, "typed");
        // Typed text shows in the preview before the next conversion replaces it.
        QVERIFY(page.previewText().contains("typed"));
        page.Check2->setChecked(true);
        page.Text4->setText("row");
        page.Text5->setText("XML");
        apply(page);
        QCOMPARE(page.previewText(), exampleXml);
        QTest::keyClick(page.RichTextBox1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page.previewText(), exampleXml);
        QVERIFY(f.desktop.messages.isEmpty());
    }

    void progressIsRoundedToTheNearestHalvesToEven()
    {
        WizardFixture f;
        Form3& page = shownOptions(f);
        QList<int> values;
        QObject::connect(page.ProgressBar1, &QProgressBar::valueChanged,
                         [&values](int value) { values << value; });
        page.Text1.setText("v\r\n1\r\n2\r\n3");
        apply(page);
        // Eight rows make steps of 12.5. Halves go to the even neighbour: 12.5→12, 37.5→38,
        // 62.5→62 and 87.5→88. The bar then resets to 0.
        QCOMPARE(values, QList<int>({33, 67, 100, 0}));
        values.clear();
        page.Text1.setText("v\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8");
        apply(page);
        QCOMPARE(values, QList<int>({12, 25, 38, 50, 62, 75, 88, 100, 0}));
    }

    void anEmptyStoredTextIsReportedAndLeavesTheRootElement()
    {
        WizardFixture f;
        Form3& page = shownOptions(f);
        int pointerDuringReport = -1;
        // The callback records the pointer at the moment the report is shown.
        f.desktop.onMessage = [&](const FakeDesktop::Message&) {
            pointerDuringReport = page.MousePointer();
        };
        // Text1 is still empty.
        apply(page);
        QCOMPARE(f.desktop.messages.size(), 1);
        const FakeDesktop::Message report = f.desktop.messages.constFirst();
        QCOMPARE(report.title, QStringLiteral("Application Error"));
        QVERIFY2(report.text.contains(
                     "\r\nin Tessaline11/7/2013.Form3.PushButton17_Click at line 142\r\r"),
                 qPrintable(report.text));
        QCOMPARE(pointerDuringReport, int(Pointer::Busy));
        // Only the root tags remain, and since that is text, Next is enabled.
        QCOMPARE(page.previewText(), QStringLiteral("<XML>\r\n</XML>"));
        QCOMPARE(page.MousePointer(), int(Pointer::Default));
        QVERIFY(page.PushButton7->isEnabled());
    }

    void nextFollowsWhetherThePreviewHoldsText()
    {
        WizardFixture f;
        Form3& page = shownOptions(f);
        PreviewBox* box = page.RichTextBox1;
        box->setFocus();
        QTest::keyClicks(box, "x");
        QVERIFY(page.PushButton7->isEnabled());
        QTest::keyClick(box, Qt::Key_Backspace);
        QVERIFY(page.previewText().isEmpty());
        QVERIFY(!page.PushButton7->isEnabled());

        // Enter types CR LF, like the conversion's line ends.
        QTest::keyClick(box, Qt::Key_Return);
        // Enter in the preview types CR LF, not a bare LF.
        QCOMPARE(page.previewText(), QStringLiteral("\r\n"));
        QVERIFY(page.PushButton7->isEnabled());
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(page.previewText().isEmpty());
        QVERIFY(!page.PushButton7->isEnabled());

        page.Text1.setText(exampleTable);
        apply(page);
        QVERIFY(page.PushButton7->isEnabled());
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QVERIFY(page.previewText().isEmpty());
        QVERIFY(!page.PushButton7->isEnabled());
        // Any text enables Next; nothing checks that it is XML.
        QTest::keyClicks(box, "<a/>");
        QCOMPARE(page.previewText(), QStringLiteral("<a/>"));
        QVERIFY(page.PushButton7->isEnabled());
    }

    void manyLinesReachThePreviewWhileTheyAreConverted()
    {
        WizardFixture f;
        Form3& page = shownOptions(f);
        // Enough lines for the conversion to yield many times on a fast machine.
        const int lines = 200000;
        // Eight columns, for example row 1 is "1,C000001,name 1,1,1.25,2001-02-03,note-7,1".
        QString table = QStringLiteral("id,code,name,qty,price,day,note,flag");
        for (int n = 1; n <= lines; ++n)
            table += QStringLiteral("\r\n%1,C%2,name %1,%3,%4.25,2001-02-03,note-%5,%6")
                         .arg(n)
                         .arg(n, 6, 10, QLatin1Char('0'))
                         .arg(n % 97)
                         .arg(n % 250)
                         .arg(n * 7 % 1000)
                         .arg(n % 2);
        page.Text1.setText(table.toUtf8());

        // What the user would see while the conversion yields.
        bool seenPart = false;
        QTimer watch;
        // A zero-interval timer fires only when the event loop runs, which during apply happens
        // only if the conversion yields. seenPart is set when a partial preview shows while
        // progress is strictly between 0 and 100.
        connect(&watch, &QTimer::timeout, [&] {
            const int progress = page.ProgressBar1->value();
            if (progress > 0 && progress < 100 && !page.RichTextBox1->document().isEmpty())
                seenPart = true;
        });
        watch.start(0);
        apply(page);
        watch.stop();

        QVERIFY(f.desktop.messages.isEmpty());
        QVERIFY(seenPart);
        const QString xml = page.previewText();
        int rows = 0;
        const QString error = rowsOf(xml, "row", rows);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rows, lines);
        QVERIFY(xml.startsWith("<XML>\r\n <row>\r\n  <id>1</id>\r\n  <code>C000001</code>\r\n"));
        QVERIFY(xml.endsWith("  <flag>0</flag>\r\n </row>\r\n</XML>"));
        // Each row gives 10 lines (row start, eight fields, row end), plus one after the root
        // start tag; the root end tag has no line end. Equal counts of CR LF and LF show no bare
        // LF.
        QCOMPARE(xml.count("\r\n"), 1 + lines * 10);
        QCOMPARE(xml.count('\n'), 1 + lines * 10);
        QVERIFY(page.PushButton7->isEnabled());
        // Row 200000 is even, so its flag is 0, and the bar ends back at 0.
        QCOMPARE(page.ProgressBar1->value(), 0);
    }

    void convertedRowsAreShownWhenEventsRunAndAllAtTheEnd()
    {
        WizardFixture f;
        Form3& page = shownOptions(f);
        PreviewBox* box = page.RichTextBox1;
        XmlSink& sink = page.previewSink();
        const QString first = QStringLiteral("<XML>\r\n <row>\r\n  <a>é</a>\r\n </row>\r\n");
        sink.clear();
        sink.append(first.toUtf8());
        // Appended text reaches the box only once events are processed, and the é proves the bytes
        // are read as UTF-8.
        QCoreApplication::processEvents();
        QCOMPARE(QString::fromUtf8(box->document().toUtf8()), first);
        QVERIFY(page.PushButton7->isEnabled());
        // The root end tag closes the conversion: all of it shows at once.
        sink.append(" <row>\r\n  <a>2</a>\r\n </row>\r\n");
        sink.append("</XML>");
        QCOMPARE(QString::fromUtf8(box->document().toUtf8()), first + " <row>\r\n  <a>2</a>\r\n </row>\r\n</XML>");
        sink.clear();
        // Clearing the sink empties the box and disables Next.
        QVERIFY(box->document().isEmpty());
        QVERIFY(!page.PushButton7->isEnabled());
    }

    void rightButtonFocusesThePreviewAndOpensOnlyItsEditMenu()
    {
        WizardFixture f;
        Form3& page = shownOptions(f);
        // The window must be active before focus checks mean anything.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.Text4->setFocus();
        QVERIFY(page.Text4->hasFocus());
        QWidget* viewport = page.RichTextBox1->viewport();
        QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, viewport->rect().center());
        // The right press alone moves focus from the tag box to the preview.
        QVERIFY(page.RichTextBox1->hasFocus());
        QContextMenuEvent menu(QContextMenuEvent::Mouse, viewport->rect().center(),
                               viewport->mapToGlobal(viewport->rect().center()));
        QCoreApplication::sendEvent(viewport, &menu);
        QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, viewport->rect().center());
        // The page adds no menu; the one that opens is the preview's own.
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        QCOMPARE(popup->parentWidget(), page.RichTextBox1);
        popup->close();
        // Closing the menu leaves the preview untouched.
        QVERIFY(page.previewText().isEmpty());
    }

    void backAndNextMoveBetweenPagesKeepingThePreview()
    {
        WizardFixture f;
        Form3& page = shownOptions(f);
        page.Text1.setText(exampleTable);
        apply(page);
        // Next (PushButton7) shows the save page in place of this one; its Back (PushButton8)
        // returns.
        QTest::mouseClick(page.PushButton7, Qt::LeftButton);
        Form4& save = f.wizard->page<Form4>();
        QVERIFY(save.isVisible());
        QVERIFY(!page.isVisible());

        QTest::mouseClick(save.PushButton8, Qt::LeftButton);
        QVERIFY(page.isVisible());
        QVERIFY(!save.isVisible());
        QCOMPARE(page.previewText(), exampleXml);

        QTest::mouseClick(page.PushButton8, Qt::LeftButton);
        QVERIFY(f.wizard->page<Form2>().isVisible());
        QVERIFY(!page.isVisible());
        // Going back to the table page keeps both the preview and the stored table text.
        QCOMPARE(page.previewText(), exampleXml);
        QCOMPARE(page.Text1.text(), exampleTable);
        QVERIFY(f.desktop.messages.isEmpty());
    }

    void pointerRule()
    {
        WizardFixture f;
        Form3& page = shownOptions(f);
        moveOver(page.PushButton17);
        // Buttons set the custom pointer, while the preview and the tag boxes set the normal one.
        QCOMPARE(page.MousePointer(), int(Pointer::Custom));
        moveOver(page.RichTextBox1->viewport());
        QCOMPARE(page.MousePointer(), int(Pointer::Default));
        moveOver(page.PushButton8);
        QCOMPARE(page.MousePointer(), int(Pointer::Custom));
        // The "XML Tag:" label is in neither group: the pointer stays.
        moveOver(page.Label4);
        QCOMPARE(page.MousePointer(), int(Pointer::Custom));
        moveOver(page.Text5);
        QCOMPARE(page.MousePointer(), int(Pointer::Default));
        // A busy pointer is kept, even over a button.
        page.setMousePointer(Pointer::Busy);
        moveOver(page.PushButton7);
        QCOMPARE(page.MousePointer(), int(Pointer::Busy));
    }
};

QTEST_MAIN(TestForm3)
#include "test_form3.moc"
