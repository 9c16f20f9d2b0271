/*
 * Drives the whole export wizard against a test database. Each test builds a Flow, which stores a
 * login and starts the wizard, picks tables on the table page and reads the XML preview on the
 * options page, sometimes saving it through the save page. parseRows turns a preview or a saved
 * file back into rows of (element, value) pairs, so checks compare content rather than layout, and
 * execute runs setup SQL on its own connection. Failures must arrive as the fixture's desktop
 * messages and leave the wizard usable. Options left on the options page must carry over to the
 * next table converted.
 */
#include "test_catalog.h"
#include "test_db.h"
#include "wizard_fixture.h"

#include "db/connection.h"
#include "pages/form1.h"
#include "pages/form2.h"
#include "pages/form3.h"
#include "pages/form4.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QXmlStreamReader>

namespace {
// The preview for the "worked" table with the default tags. Lines end in CR LF and each level is
// indented one space. The closing root tag has no line end; the saved file adds one, as
// workedExampleEndToEnd checks.
const QString workedXml = QStringLiteral(
    "<XML>\r\n <row>\r\n  <id>1</id>\r\n  <name>apple</name>\r\n </row>\r\n"
    " <row>\r\n  <id>2</id>\r\n  <name>pear</name>\r\n </row>\r\n</XML>");

// The rows of an exported XML text, each a list of (element, value) pairs.
using Row = QList<QPair<QString, QString>>;
// depth counts open elements: 1 is the root, 2 starts a new row, and 3 is a field. readElementText
// also consumes the field's end tag, so depth is stepped back at once. workedXml gives
// [(id,1),(name,apple)] and [(id,2),(name,pear)]. XML without row tags would give one empty row
// per field, so this helper suits row-tagged output only.
QList<Row> parseRows(const QString& xml)
{
    QList<Row> rows;
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (depth == 2)
                rows.append(Row());
            if (depth == 3)
                rows.last().append({reader.name().toString(), reader.readElementText()}), --depth;
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    // On a parse error the rows read so far are dropped and an empty list is returned, so any
    // comparison with expected rows fails; the warning tells where the reader stopped.
    if (reader.hasError())
        qWarning() << "not well-formed:" << reader.errorString() << "at line" << reader.lineNumber();
    return reader.hasError() ? QList<Row>{} : rows;
}

// Opens a fresh Connection for each statement, using the default test login unless another is
// passed.
void execute(const QString& statement, const ConnectionSettings& login = testLogin())
{
    Connection connection;
    connection.Open(ConnectionString(login));
    connection.Execute(statement);
}

struct Flow : WizardFixture {
    explicit Flow(const ConnectionSettings& login = testLogin())
    {
        // The login is stored before StartWizard, so the wizard begins with it in place.
        rememberLogin(login);
        StartWizard(*wizard);
    }
    Form2& tables() { return wizard->page<Form2>(); }
    // Chooses a table on the table page and presses "Next >".
    void exportTable(const QString& name)
    {
        Form2& page = tables();
        // When the options page is showing instead, "< Back" (PushButton8) is pressed first. This
        // lets a test export a second table right after checking a preview.
        if (!page.isVisible() && wizard->loaded<Form3>() && wizard->page<Form3>().isVisible())
            QTest::mouseClick(wizard->page<Form3>().PushButton8, Qt::LeftButton);
        QVERIFY(page.isVisible());
        // The name must match exactly one list entry. A failed QVERIFY returns only from this
        // helper, so the calling test goes on and its later checks fail too.
        const auto found = page.List1->findItems(name, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(name));
        page.List1->setCurrentItem(found.first());
        QTest::mouseClick(page.PushButton3, Qt::LeftButton);
    }
    QString preview() { return wizard->page<Form3>().previewText(); }
    QList<Row> rows() { return parseRows(preview()); }
    QString saveAs(const QString& name)
    {
        // "Next >" (PushButton7) leads to the save page, where the path under programDir is typed
        // and Finish (PushButton6) pressed; the path is returned so the caller can read the file.
        Form3& options = wizard->page<Form3>();
        QTest::mouseClick(options.PushButton7, Qt::LeftButton);
        Form4& save = wizard->page<Form4>();
        const QString path = programDir.filePath(name);
        save.Text1->setText(path);
        QTest::mouseClick(save.PushButton6, Qt::LeftButton);
        return path;
    }
};
}

class TestExportFlow : public QObject {
    Q_OBJECT
private slots:
    void workedExampleEndToEnd()
    {
        Flow flow;
        flow.exportTable("worked");
        // After the table button the options page replaces the table page. The progress bar is
        // back at 0, the pointer is normal again, and Text1 holds the table as comma-separated CR
        // LF lines.
        QVERIFY(flow.wizard->page<Form3>().isVisible());
        QVERIFY(!flow.tables().isVisible());
        QCOMPARE(flow.tables().ProgressBar1->value(), 0);
        QCOMPARE(flow.tables().MousePointer(), int(Pointer::Default));
        QCOMPARE(flow.wizard->page<Form3>().Text1.text(), QStringLiteral("id,name\r\n1,apple\r\n2,pear"));
        QCOMPARE(flow.preview(), workedXml);
        const QString path = flow.saveAs("worked.xml");
        // The saved file is the preview plus one trailing CR LF, and a good save turns Finish into
        // Exit.
        QCOMPARE(fileBytes(path), (workedXml + "\r\n").toUtf8());
        QCOMPARE(flow.wizard->page<Form4>().PushButton6->text(), QStringLiteral("Exit"));
        QVERIFY(flow.desktop.messages.isEmpty());
    }

    void valuesReachTheXmlUnchanged()
    {
        Flow flow;
        flow.exportTable("special_chars");
        QList<Row> rows = flow.rows();
        QCOMPARE(rows.size(), 7);
        QCOMPARE(rows[0][1].second, QStringLiteral("a,b"));
        QCOMPARE(rows[1][1].second, QStringLiteral("say \"hi\""));
        // Line breaks stand in the text exactly (an XML reader gives them back as LF).
        QCOMPARE(rows[3][1].second, QStringLiteral("lf\nhere"));
        // These two values are searched in the raw preview, because parseRows would hand them back
        // with LF only.
        QVERIFY(flow.preview().contains("<val>cr\rhere</val>\r\n"));
        QVERIFY(flow.preview().contains("<val>crlf\r\nhere</val>\r\n"));
        QCOMPARE(rows[5][1].second, QStringLiteral("a & b < c > d"));
        QCOMPARE(rows[6][1].second, QStringLiteral("it's"));
        // &, < and > appear as entities in the text, and parseRows turns them back into the plain
        // value checked above.
        QVERIFY(flow.preview().contains("<val>a &amp; b &lt; c &gt; d</val>"));

        // Back to the table page, another table, with the options as left.
        QTest::mouseClick(flow.wizard->page<Form3>().PushButton8, Qt::LeftButton);
        flow.wizard->page<Form3>().Text4->setText("record");
        QList<int> progress;  // the reading, then the conversion, of three rows
        connect(flow.tables().ProgressBar1, &QProgressBar::valueChanged,
                [&progress](int value) { progress << value; });
        flow.exportTable("nulls");
        // Three rows round to 33 (33.3), 67 (66.7) and 100. The bar runs through them once while
        // reading and once while converting, then drops back to 0.
        QCOMPARE(progress, QList<int>({33, 67, 100, 33, 67, 100, 0}));
        rows = flow.rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], Row({{"id", "1"}, {"txt", ""}, {"num", ""}, {"longtxt", ""}}));
        QCOMPARE(rows[1], Row({{"id", "2"}, {"txt", ""}, {"num", "0"}, {"longtxt", ""}}));
        QVERIFY(flow.preview().contains(" <record>\r\n  <id>1</id>\r\n  <txt></txt>\r\n"));

        flow.exportTable("typed");
        rows = flow.rows();
        QCOMPARE(rows.size(), 2);
        // A decimal keeps its scale, dates and date-times come out as ISO-like text, and
        // 9007199254740993 (2^53 + 1) arrives exact, so no step passes it through a double.
        QCOMPARE(rows[0][1].second, QStringLiteral("12.50"));
        QCOMPARE(rows[0][2].second, QStringLiteral("2024-01-31"));
        QCOMPARE(rows[0][3].second, QStringLiteral("2024-01-31 13:45:00"));
        QCOMPARE(rows[0][5].second, QStringLiteral("9007199254740993"));

        flow.exportTable("binaries");
        rows = flow.rows();
        QCOMPARE(rows.size(), 4);
        // Binary values are written as 0x and then upper-case hex. Row 2 is empty, and 60000 bytes
        // give 2 + 120000 characters.
        QCOMPARE(rows[0][1].second, QStringLiteral("0x00FF10"));
        QCOMPARE(rows[0][2].second, QStringLiteral("0x0001FEFF"));
        QCOMPARE(rows[1][1].second, QString());
        QCOMPARE(rows[3][2].second.size(), 2 + 60000 * 2);

        flow.exportTable("unicode");
        rows = flow.rows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[1][1].second, QStringLiteral("日本語テキスト"));
        QCOMPARE(rows[3][1].second, QStringLiteral("😀😀😀😀😀😀😀😀😀😀"));
        QCOMPARE(rows[2][2].second, QStringLiteral("😀é漢").repeated(20000));
        const QString path = flow.saveAs("unicode.xml");
        const QByteArray bytes = fileBytes(path);
        // The file starts without a UTF-8 byte order mark, and read back it gives the same rows as
        // the preview.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains("<txt>caf\xC3\xA9 cr\xC3\xA8me</txt>"));
        QCOMPARE(parseRows(QString::fromUtf8(bytes)), rows);
    }

    void awkwardTablesAndNames()
    {
        Flow flow;
        flow.exportTable("empty_table");
        // An empty table still yields the root element, and since the preview holds text, Next
        // stays enabled.
        QCOMPARE(flow.preview(), QStringLiteral("<XML>\r\n</XML>"));
        QVERIFY(flow.wizard->page<Form3>().PushButton7->isEnabled());

        QTest::mouseClick(flow.wizard->page<Form3>().PushButton8, Qt::LeftButton);
        flow.exportTable("order items");
        QCOMPARE(flow.preview(), QStringLiteral("<XML>\r\n <row>\r\n  <order_id>1</order_id>\r\n"
                                                "  <item_name>bolt</item_name>\r\n </row>\r\n <row>\r\n"
                                                "  <order_id>2</order_id>\r\n  <item_name>nut</item_name>\r\n"
                                                " </row>\r\n</XML>"));

        QTest::mouseClick(flow.wizard->page<Form3>().PushButton8, Qt::LeftButton);
        flow.exportTable("odd`name");
        // A backquote in the table name still reads the table, with no error message.
        QCOMPARE(flow.rows(), QList<Row>({{{"id", "1"}, {"v", "odd"}}}));
        QVERIFY(flow.desktop.messages.isEmpty());
    }

    void hostileNamesGiveWellFormedXml()
    {
        // The names mix spaces, a leading digit or blank, <, &, : and a non-ASCII letter. CREATE
        // OR REPLACE lets the setup run even when the table was left over.
        execute(QString::fromUtf8("CREATE OR REPLACE TABLE hostile (`unit price` DECIMAL(6,2), `2nd` INT,"
                                  " `a<b` VARCHAR(9), `x&y` VARCHAR(9), `a:b` INT, ` lead` INT,"
                                  " `na\xC3\xAFve` VARCHAR(9))"));
        execute("INSERT INTO hostile VALUES (1.50, 2, '<3>', 'a&b', 5, 6, 'caf\xC3\xA9')");
        Flow flow;
        Form3& options = flow.wizard->page<Form3>();
        options.Text4->setText("my row");
        options.Text5->setText("a&b");
        flow.exportTable("hostile");
        // The table is dropped before the checks, so they rest only on what the export had already
        // read.
        execute("DROP TABLE hostile");
        const QString naive = QString::fromUtf8("na\xC3\xAFve");
        // Spaces, <, & and : become _, and a leading digit or blank gets a _ in front. The ï is
        // kept. a<b and a:b both become a_b, so names are not made unique.
        const QList<Row> expected = {{{"unit_price", "1.50"}, {"_2nd", "2"}, {"a_b", "<3>"},
                                      {"x_y", "a&b"}, {"a_b", "5"}, {"_lead", "6"},
                                      {naive, QString::fromUtf8("caf\xC3\xA9")}}};
        QCOMPARE(flow.rows(), expected);
        // The tag options "a&b" and "my row" are used as a_b and my_row.
        QVERIFY(flow.preview().startsWith("<a_b>\r\n <my_row>\r\n  <unit_price>1.50</unit_price>"));
        // The option boxes keep what was typed.
        QCOMPARE(options.Text4->text(), QStringLiteral("my row"));
        QCOMPARE(options.Text5->text(), QStringLiteral("a&b"));

        // Saved and read back from the file, the same rows.
        const QString path = flow.saveAs("hostile.xml");
        QCOMPARE(parseRows(QString::fromUtf8(fileBytes(path))), expected);
        QVERIFY(flow.desktop.messages.isEmpty());
    }

    void bigTableThenNewTagsAndEdits()
    {
        Flow flow;
        flow.exportTable("big");
        Form3& options = flow.wizard->page<Form3>();
        QList<Row> rows = flow.rows();
        QCOMPARE(rows.size(), 40000);
        // Row 10's note is empty.
        QCOMPARE(rows[9][6], qMakePair(QStringLiteral("note"), QString()));
        QCOMPARE(rows[39999][0].second, QStringLiteral("40000"));

        options.Text4->setText("item");
        options.Text5->setText("items");
        options.Check2->setChecked(false);
        // With row tags off, "Apply Changes" (PushButton17) converts the stored table again. Each
        // field then sits one level under the root, and no row element is written.
        QTest::mouseClick(options.PushButton17, Qt::LeftButton);
        const QString xml = flow.preview();
        QVERIFY(xml.startsWith("<items>\r\n <id>1</id>\r\n <code>C000001</code>\r\n"));
        QVERIFY(xml.endsWith(" <flag>0</flag>\r\n</items>"));
        QVERIFY(!xml.contains("<item>"));
        QVERIFY(flow.desktop.messages.isEmpty());

        // The next table is converted with the options as the user left them.
        options.Check2->setChecked(true);
        flow.exportTable("worked");
        // Replacing "row>" and "XML>" changes both the start and the end tags.
        QCOMPARE(flow.preview(), QString(workedXml).replace("row>", "item>").replace("XML>", "items>"));
        QVERIFY(flow.desktop.messages.isEmpty());
    }

    void tablesThatCannotBeRead()
    {
        // doomed exists when the wizard lists its tables and is dropped before export, so the list
        // offers a table that can no longer be read.
        execute("CREATE TABLE IF NOT EXISTS doomed (id INT)");
        Flow flow;
        execute("DROP TABLE doomed");
        flow.exportTable("doomed");
        QCOMPARE(flow.desktop.messages.size(), 1);
        QVERIFY(flow.desktop.messages[0].text.contains(
            "\r\nin Tessaline11/7/2013.Form2.PushButton3_Click at line 120\r\r"));
        QVERIFY(flow.desktop.messages[0].text.contains("doomed"));
        QVERIFY(flow.tables().isVisible());
        QCOMPARE(flow.tables().MousePointer(), int(Pointer::Default));
        QVERIFY(!flow.wizard->loaded<Form3>());

        // The program is still usable: another table goes through.
        flow.desktop.messages.clear();
        flow.exportTable("worked");
        QCOMPARE(flow.preview(), workedXml);

        // A second wizard with the noReadLogin login fails on "secret" at the same line, with the
        // same pointer reset.
        Flow limited(noReadLogin());
        limited.exportTable("secret");
        QCOMPARE(limited.desktop.messages.size(), 1);
        QVERIFY(limited.desktop.messages[0].text.contains("at line 120"));
        QCOMPARE(limited.tables().MousePointer(), int(Pointer::Default));
    }
};

QTEST_MAIN(TestExportFlow)
#include "test_export_flow.moc"
