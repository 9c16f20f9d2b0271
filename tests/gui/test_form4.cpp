#include "full_folder.h"
#include "wizard_fixture.h"

#include "pages/form3.h"
#include "pages/form4.h"
#include "preview/widget/preview_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {
const QByteArray exampleTable = "id,name\r\n1,apple\r\n2,pear";
const QString exampleXml = QStringLiteral(
    "<XML>\r\n <row>\r\n  <id>1</id>\r\n  <name>apple</name>\r\n </row>\r\n"
    " <row>\r\n  <id>2</id>\r\n  <name>pear</name>\r\n </row>\r\n</XML>");
const QString finishPlace = QStringLiteral("in Tessaline11/7/2013.Form4.PushButton6_Click ");

// The options page with the worked example converted, then the save page shown
// through "Next >".
Form4& savePage(WizardFixture& f)
{
    Form3& options = f.wizard->page<Form3>();
    options.show();
    options.Text1.setText(exampleTable);
    QTest::mouseClick(options.PushButton17, Qt::LeftButton);
    QTest::mouseClick(options.PushButton7, Qt::LeftButton);
    return f.wizard->page<Form4>();
}

void finish(Form4& page)
{
    QTest::mouseClick(page.PushButton6, Qt::LeftButton);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // The marker makes a comparison fail visibly rather than match an empty expected value.
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// Reads to the end and reports only whether the text is well-formed.
bool wellFormed(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}
}

class TestForm4 : public QObject {
    Q_OBJECT
private slots:
    void theSavePageOpensEmptyAndAnEmptyPathDoesNothing()
    {
        WizardFixture f;
        Form4& page = savePage(f);
        QVERIFY(page.isVisible());
        QCOMPARE(page.windowTitle(), QStringLiteral("Orvessa"));
        QCOMPARE(page.Label1->text(), QStringLiteral(" Where would you like to save XML file?"));
        QVERIFY(page.Text1->text().isEmpty());
        QCOMPARE(page.PushButton6->text(), QStringLiteral("Finish"));

        // An empty path does nothing: no message, no end call, and the button still reads Finish.
        finish(page);
        QVERIFY(f.desktop.messages.isEmpty());
        QCOMPARE(page.PushButton6->text(), QStringLiteral("Finish"));
        QCOMPARE(page.MousePointer(), int(Pointer::Default));
        QCOMPARE(f.desktop.endCalls, 0);
        QVERIFY(page.isVisible());
    }

    void finishWritesThePreviewAndTurnsIntoExit()
    {
        WizardFixture f;
        QTemporaryDir dir;
        Form4& page = savePage(f);
        const QString path = dir.filePath("export");
        page.Text1->setText(path);
        finish(page);
        QVERIFY(f.desktop.messages.isEmpty());
        const QByteArray bytes = contentOf(path);
        // The path is used as typed, with no .xml added. Ten CR LF: nine in the preview and the
        // trailing one.
        QCOMPARE(bytes, exampleXml.toUtf8() + "\r\n");
        QCOMPARE(bytes.count("\r\n"), 10);
        QVERIFY(wellFormed(bytes));
        QVERIFY(!QFile::exists(path + ".xml"));
        QCOMPARE(page.PushButton6->text(), QStringLiteral("Exit"));
        QCOMPARE(page.MousePointer(), int(Pointer::Default));

        // "Exit" ends the program and writes nothing, whatever the path now is.
        const QString other = dir.filePath("other.xml");
        page.Text1->setText(other);
        // Pressing Exit ends the program and hides the page without writing the new path.
        finish(page);
        QCOMPARE(f.desktop.endCalls, 1);
        QVERIFY(f.wizard->ended());
        QVERIFY(!QFile::exists(other));
        QVERIFY(f.desktop.messages.isEmpty());
        QVERIFY(!page.isVisible());
    }

    void anExistingFileIsReplacedOnlyAfterYes()
    {
        WizardFixture f;
        QTemporaryDir dir;
        Form4& page = savePage(f);
        const QString path = dir.filePath("fruit.xml");
        // 3000 bytes that cannot be mistaken for the new content.
        const QByteArray old(3000, 'o');
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        page.Text1->setText(path);
        int pointerWhileAsked = -1;
        f.desktop.onMessage = [&](const FakeDesktop::Message&) {
            pointerWhileAsked = page.MousePointer();
        };

        // answers is a queue of replies given to the questions in order.
        f.desktop.answers = {MessageAnswer::No};
        finish(page);
        QCOMPARE(f.desktop.messages.size(), 1);
        const FakeDesktop::Message question = f.desktop.messages.takeFirst();
        QCOMPARE(question.text, "Are you sure you wish to overwrite " + path + " ?");
        QCOMPARE(question.title, QStringLiteral("Quillborne"));
        QCOMPARE(question.icon, MessageIcon::None);
        QCOMPARE(question.buttons, MessageButtons::YesNo);
        // The question is a plain yes/no with no icon, and the pointer is busy while it is asked.
        QCOMPARE(pointerWhileAsked, int(Pointer::Busy));
        QCOMPARE(contentOf(path), old);
        // Nothing was written, so the user may still save.
        QCOMPARE(page.PushButton6->text(), QStringLiteral("Finish"));
        QCOMPARE(page.MousePointer(), int(Pointer::Default));

        f.desktop.answers = {MessageAnswer::Yes};
        finish(page);
        // takeTexts returns the texts of the messages shown. After Yes only the question appeared,
        // and the file now holds the new content.
        QCOMPARE(f.desktop.takeTexts(),
                 QStringList({"Are you sure you wish to overwrite " + path + " ?"}));
        QCOMPARE(contentOf(path), exampleXml.toUtf8() + "\r\n");
        QCOMPARE(page.PushButton6->text(), QStringLiteral("Exit"));
        // Enter in the path box saves, but never ends the program.
        QTest::keyClick(page.Text1, Qt::Key_Return);
        QCOMPARE(f.desktop.endCalls, 0);
    }

    void aFailedWriteIsReportedAsStep116AndFinishStays()
    {
        WizardFixture f;
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        Form4& page = savePage(f);
        int pointerWhileReported = -1;
        f.desktop.onMessage = [&](const FakeDesktop::Message& m) {
            if (m.title == "Application Error")
                pointerWhileReported = page.MousePointer();
        };
        // A path under a missing folder, an existing folder, and the same folder with a trailing
        // slash. /dev/full and a full file system are added only where they exist.
        QStringList paths = {dir.filePath("missing/out.xml"), dir.filePath("folder"),
                             dir.filePath("folder/")};
        if (QFileInfo("/dev/full").isWritable())
            paths << QStringLiteral("/dev/full");
        FullFolder full("old");
        if (full.mounted())
            paths << full.filePath("old.xml");
        for (const QString& path : paths) {
            page.Text1->setText(path);
            pointerWhileReported = -1;
            finish(page);
            QList<FakeDesktop::Message> reports;
            for (const FakeDesktop::Message& m : std::as_const(f.desktop.messages)) {
                if (m.title == "Application Error")
                    reports << m;
            }
            QCOMPARE(reports.size(), 1);
            QCOMPARE(reports.constFirst().icon, MessageIcon::Warning);
            QVERIFY2(reports.constFirst().text.startsWith("Cannot write " + path + ": "),
                     qPrintable(reports.constFirst().text));
            QVERIFY(reports.constFirst().text.contains("\r\n" + finishPlace + "at line 116\r\r"));
            // Only an existing non-folder is asked about.
            const QFileInfo target(path);
            QCOMPARE(f.desktop.messages.size(), target.exists() && !target.isDir() ? 2 : 1);
            f.desktop.messages.clear();
            // The pointer is busy while the report shows and normal afterwards.
            QCOMPARE(pointerWhileReported, int(Pointer::Busy));
            QCOMPARE(page.PushButton6->text(), QStringLiteral("Finish"));
            QCOMPARE(page.MousePointer(), int(Pointer::Default));
        }
        // A failed write leaves no folder created and nothing in the target folder, not even
        // hidden files.
        QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
        QVERIFY(QDir(dir.filePath("folder")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot
                                                     | QDir::Hidden));
        // A full disk keeps the old file whole and leaves no part of the new one.
        if (full.mounted()) {
            QCOMPARE(contentOf(full.filePath("old.xml")), QByteArray("old"));
            // The old file keeps its content, and no extra file, hidden or not, is left next to
            // it.
            QCOMPARE(QDir(full.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList({"filler", "old.xml"}));
        }

        // The user can still save elsewhere.
        page.Text1->setText(dir.filePath("folder/good.xml"));
        // After the failures a good path still saves, and Finish turns into Exit.
        finish(page);
        QVERIFY(f.desktop.messages.isEmpty());
        QCOMPARE(page.PushButton6->text(), QStringLiteral("Exit"));
    }

    void aPathOfBlanksIsUsedAsTyped()
    {
        WizardFixture f;
        QTemporaryDir dir;
        Form4& page = savePage(f);
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // Two blanks are not trimmed and are read relative to the current folder.
        page.Text1->setText("  ");
        finish(page);
        // The folder is restored before any check, so a failing check cannot leave it changed.
        QDir::setCurrent(previous);
        QVERIFY(f.desktop.messages.isEmpty());
        QCOMPARE(contentOf(dir.filePath("  ")), exampleXml.toUtf8() + "\r\n");
        QCOMPARE(page.PushButton6->text(), QStringLiteral("Exit"));
    }

    void theEditedPreviewIsSavedInUtf8()
    {
        WizardFixture f;
        QTemporaryDir dir;
        Form4& page = savePage(f);
        QTest::mouseClick(page.PushButton8, Qt::LeftButton);
        Form3& options = f.wizard->page<Form3>();
        QVERIFY(options.isVisible());
        PreviewBox* box = options.RichTextBox1;
        box->setFocus();
        // Ctrl+End and Enter add a CR LF line after the root end tag before the comment is typed.
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, "<!-- caf");
        // Characters beyond ASCII come as an input method would send them.
        QInputMethodEvent typed;
        typed.setCommitString(QStringLiteral("é 東京"));
        QCoreApplication::sendEvent(box, &typed);
        QTest::keyClicks(box, " -->");
        QTest::mouseClick(options.PushButton7, Qt::LeftButton);
        QVERIFY(page.isVisible());

        const QString path = dir.filePath("edited.xml");
        page.Text1->setText(path);
        finish(page);
        const QByteArray bytes = contentOf(path);
        const QString edited = exampleXml + QStringLiteral("\r\n<!-- café 東京 -->");
        // The saved file is the edited preview plus CR LF, in UTF-8 with no byte order mark.
        QCOMPARE(bytes, edited.toUtf8() + "\r\n");
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains("caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC"));
        QVERIFY(wellFormed(bytes));
    }

    void theDialogSetsThePathAndRemembersIt()
    {
        WizardFixture f;
        QTemporaryDir dir;
        Form4& page = savePage(f);
        const QString chosen = dir.filePath("chosen.xml");

        // A cancel before any choice empties what was typed.
        page.Text1->setText("typed");
        // Each entry answers one dialog in order; std::nullopt stands for a cancel.
        f.desktop.dialogAnswers = {std::nullopt, chosen, std::nullopt};
        QTest::mouseClick(page.PushButton5, Qt::LeftButton);
        QCOMPARE(f.desktop.dialogsShown.size(), 1);
        const SaveDialog first = f.desktop.dialogsShown.constFirst();
        QCOMPARE(first.title, QStringLiteral("XML Output File"));
        // The dialog offers XML files and then all files, opening with no name and the first
        // filter.
        QCOMPARE(first.filters, QStringList({"XML Files (*.xml)", "All Files (*.*)"}));
        QVERIFY(first.fileName.isEmpty());
        QCOMPARE(first.filterIndex, 0);
        QVERIFY(page.Text1->text().isEmpty());

        QTest::mouseClick(page.PushButton5, Qt::LeftButton);
        QCOMPARE(page.Text1->text(), chosen);

        // Later, a cancel puts back the last choice; the dialog opens on it and
        // on the filter entry chosen last.
        page.CommonDialog1.filterIndex = 1;
        page.Text1->setText("typed again");
        QTest::mouseClick(page.PushButton5, Qt::LeftButton);
        QCOMPARE(f.desktop.dialogsShown.size(), 3);
        QCOMPARE(f.desktop.dialogsShown.last().fileName, chosen);
        QCOMPARE(f.desktop.dialogsShown.last().filterIndex, 1);
        // The cancel restores the chosen path over the typed text. Only the dialog changed the
        // path, so no file was written.
        QCOMPARE(page.Text1->text(), chosen);
        QVERIFY(f.desktop.messages.isEmpty());
        QVERIFY(!QFile::exists(chosen));
    }

    void backAndNextKeepThePathAndTheCaption()
    {
        WizardFixture f;
        QTemporaryDir dir;
        Form4& page = savePage(f);
        const QString path = dir.filePath("kept.xml");
        page.Text1->setText(path);
        finish(page);
        QCOMPARE(page.PushButton6->text(), QStringLiteral("Exit"));

        QTest::mouseClick(page.PushButton8, Qt::LeftButton);
        Form3& options = f.wizard->page<Form3>();
        QVERIFY(options.isVisible());
        QVERIFY(!page.isVisible());
        QTest::mouseClick(options.PushButton7, Qt::LeftButton);
        QVERIFY(page.isVisible());
        QVERIFY(!options.isVisible());
        QCOMPARE(page.Text1->text(), path);
        // Back and Next keep both the typed path and the Exit caption.
        QCOMPARE(page.PushButton6->text(), QStringLiteral("Exit"));
        QVERIFY(f.desktop.messages.isEmpty());
    }
};

QTEST_MAIN(TestForm4)
#include "test_form4.moc"
