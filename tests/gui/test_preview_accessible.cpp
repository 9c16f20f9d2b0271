#include "wizard_fixture.h"

#include "pages/form3.h"
#include "preview/widget/preview_box.h"
#include "preview/widget/preview_box_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {
// One event as a screen reader would be told it.
struct Told {
    QAccessible::Event type;
    int position = -1;  // of a change, or the caret
    QString removed{}, inserted{};
    int selectionStart = -1, selectionEnd = -1;
};
QList<Told> told;

void takeEvent(QAccessibleEvent* event)
{
    Told one{event->type()};
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto* change = static_cast<QAccessibleTextInsertEvent*>(event);
        one.position = change->changePosition();
        one.inserted = change->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        auto* change = static_cast<QAccessibleTextRemoveEvent*>(event);
        one.position = change->changePosition();
        one.removed = change->textRemoved();
        break;
    }
    case QAccessible::TextUpdated: {
        auto* change = static_cast<QAccessibleTextUpdateEvent*>(event);
        one.position = change->changePosition();
        one.removed = change->textRemoved();
        one.inserted = change->textInserted();
        break;
    }
    case QAccessible::TextCaretMoved:
        one.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
        break;
    case QAccessible::TextSelectionChanged: {
        auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
        one.selectionStart = selection->selectionStart();
        one.selectionEnd = selection->selectionEnd();
        break;
    }
    default:
        return;
    }
    told.append(one);
}

// Lines with characters of one to four bytes, the last a surrogate pair in UTF-16.
QString sampleLines(int count)
{
    QString text;
    for (int n = 0; n < count; ++n)
        text += QStringLiteral("<v>\u00e9\u4e2d%1 word_%2</v>\r\n").arg(QString::fromUcs4(U"\U0001F600")).arg(n);
    return text;
}

// Typed as a keyboard layout would give it, beyond ASCII too.
void type(QWidget* widget, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

struct Preview {
    QWidget window;
    PreviewBox* box = new PreviewBox(&window);

    Preview()
    {
        window.resize(400, 200);
        box->resize(400, 200);
        window.show();
        box->setFocus();
    }
    // Appended in several pieces, as a conversion does.
    void fill(const QString& text, int pieces)
    {
        box->sink().clear();
        const qsizetype step = text.size() / pieces + 1;
        for (qsizetype at = 0; at < text.size(); at += step) {
            box->sink().append(text.mid(at, step).toUtf8());
            box->flush();
        }
    }
};
}

class TestPreviewAccessible : public QObject {
    Q_OBJECT
private slots:
    // Read and edited through the interface, on a text of several stored blocks.
    void readAndEditedThroughTheInterface()
    {
        Preview preview;
        QString expected = sampleLines(12'000);  // some 400 KB
        preview.fill(expected, 7);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(preview.box);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::EditableText);
        QVERIFY(face->state().editable && face->state().multiLine);
        QAccessibleTextInterface* text = face->textInterface();
        QAccessibleEditableTextInterface* editable = face->editableTextInterface();
        QVERIFY(text && editable);

        QCOMPARE(text->characterCount(), expected.size());
        for (int at : {0, 5, 65'530, 150'001, int(expected.size()) - 40})
            QCOMPARE(text->text(at, at + 40), expected.mid(at, 40));

        // Line 1 is "<v>é中😀 word_1</v>\r\n": é at 3, 中 at 4, the pair at 5 and 6.
        const int line = int(expected.indexOf(QLatin1String("\r\n"))) + 2;
        int start = -1, end = -1;
        QCOMPARE(text->textAtOffset(line + 6, QAccessible::CharBoundary, &start, &end), QString::fromUcs4(U"\U0001F600"));
        QCOMPARE(std::pair(start, end), std::pair(line + 5, line + 7));
        QCOMPARE(text->textAtOffset(line + 10, QAccessible::WordBoundary, &start, &end), QStringLiteral("word_1"));
        QCOMPARE(text->textAtOffset(line + 10, QAccessible::LineBoundary, &start, &end), sampleLines(2).mid(line));
        QCOMPARE(text->textBeforeOffset(line + 10, QAccessible::LineBoundary, &start, &end), sampleLines(1));
        QCOMPARE(std::pair(start, end), std::pair(0, line));
        QCOMPARE(text->textAfterOffset(line, QAccessible::CharBoundary, &start, &end), QStringLiteral("v"));
        QCOMPARE(text->textBeforeOffset(line, QAccessible::CharBoundary, &start, &end), QStringLiteral("\n"));
        // At the very end: no character, the last (empty) line, the line before it.
        const int count = text->characterCount();
        QCOMPARE(text->textAtOffset(count, QAccessible::CharBoundary, &start, &end), QString());
        QCOMPARE(text->textBeforeOffset(count, QAccessible::CharBoundary, &start, &end), QStringLiteral("\n"));
        QVERIFY(text->textBeforeOffset(count, QAccessible::LineBoundary, &start, &end).startsWith(QLatin1String("<v>")));
        QCOMPARE(text->textAfterOffset(count - 5, QAccessible::LineBoundary, &start, &end), QString());

        // Caret and selection, in units, while the box keeps bytes.
        text->setCursorPosition(line + 8);
        QCOMPARE(text->cursorPosition(), line + 8);
        QCOMPARE(preview.box->cursorPosition(), expected.left(line + 8).toUtf8().size());
        text->setSelection(0, line + 4, line + 7);
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(line + 4, line + 7));
        QCOMPARE(QString::fromUtf8(preview.box->selectedText()), expected.mid(line + 4, 3));
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);

        // Edits, each one step of undo; line breaks become CR LF.
        editable->insertText(line + 5, QStringLiteral("\u00fc\n"));
        expected.insert(line + 5, QStringLiteral("\u00fc\r\n"));
        editable->deleteText(100'000, 100'010);
        expected.remove(100'000, 10);
        editable->replaceText(4, 5, QStringLiteral("ab"));
        expected.replace(4, 1, QStringLiteral("ab"));
        QCOMPARE(preview.box->previewText(), expected);
        QCOMPARE(text->characterCount(), expected.size());
        for (int step = 0; step < 3; ++step)
            QTest::keyClick(preview.box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(preview.box->previewText(), sampleLines(12'000));
        QCOMPARE(text->characterCount(), sampleLines(12'000).size());

        // A point on the first line of the view and the rectangle of a character agree.
        text->setCursorPosition(0);
        const QRect rect = text->characterRect(2);
        QVERIFY(rect.width() > 0 && rect.height() > 0);
        QCOMPARE(text->offsetAtPoint(rect.topLeft() + QPoint(1, rect.height() / 2)), 2);
    }

    // What is told, and that an append is told without reading the text in front of it.
    void changesAndCaretMovesAreTold()
    {
        Preview preview;
        const QString first = sampleLines(100'000);  // some 3.6 MB in front
        preview.fill(first, 5);
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(preview.box)->textInterface();
        AccessibleNotes::setObserver(takeEvent);
        told.clear();

        const qint64 scans = preview.box->document().unitScans();
        const QString more = QStringLiteral("<last>\u4e2d</last>");
        preview.box->sink().append(more.toUtf8());
        preview.box->flush();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].type, QAccessible::TextInserted);
        QCOMPARE(told[0].position, first.size());
        QCOMPARE(told[0].inserted, more);
        QCOMPARE(preview.box->document().unitScans(), scans);  // nothing read in front
        QCOMPARE(text->characterCount(), first.size() + more.size());

        // Typing in the middle: the insertion and the caret, found near where they are.
        told.clear();
        const int middle = int(first.size() / 2);
        text->setCursorPosition(middle);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].type, QAccessible::TextCaretMoved);
        QCOMPARE(told[0].position, middle);
        told.clear();
        const qint64 before = preview.box->document().unitScans();
        type(preview.box, QStringLiteral("\u00e9"));
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0].type, QAccessible::TextInserted);
        QCOMPARE(std::pair(told[0].position, told[0].inserted), std::pair(middle, QStringLiteral("\u00e9")));
        QCOMPARE(told[1].type, QAccessible::TextCaretMoved);
        QCOMPARE(told[1].position, middle + 1);
        QVERIFY(preview.box->document().unitScans() - before < 16 * 1024);

        // Selecting, and erasing the selection.
        told.clear();
        QTest::keyClick(preview.box, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0].type, QAccessible::TextSelectionChanged);
        QCOMPARE(std::pair(told[0].selectionStart, told[0].selectionEnd), std::pair(middle, middle + 1));
        QCOMPARE(told[1].position, middle);
        told.clear();
        QTest::keyClick(preview.box, Qt::Key_Backspace);
        QCOMPARE(told[0].type, QAccessible::TextRemoved);
        QCOMPARE(std::pair(told[0].position, told[0].removed), std::pair(middle, QStringLiteral("\u00e9")));
        QVERIFY(std::any_of(told.begin(), told.end(), [](const Told& one) {
            return one.type == QAccessible::TextSelectionChanged && one.selectionStart == one.selectionEnd;
        }));

        // Replacing a selection is one update; undoing it another.
        text->setSelection(0, 3, 4);
        told.clear();
        QTest::keyClicks(preview.box, QStringLiteral("Z"));
        QCOMPARE(told[0].type, QAccessible::TextUpdated);
        QCOMPARE(told[0].position, 3);
        QCOMPARE(std::pair(told[0].removed, told[0].inserted), std::pair(QStringLiteral("\u00e9"), QStringLiteral("Z")));

        // With nobody listening nothing is made.
        AccessibleNotes::setObserver(nullptr);
        told.clear();
        QTest::keyClicks(preview.box, QStringLiteral("abc"));
        preview.box->sink().append("more");
        preview.box->flush();
        QVERIFY(told.isEmpty());
    }

    // "Apply Changes" writes the rows in many pieces; a reader is told the
    // text they replace as one change, with no more than the text's beginning.
    void aConversionIsToldAsOneChange_data()
    {
        QTest::addColumn<int>("rowsBefore");
        QTest::addColumn<int>("rows");
        QTest::newRow("into an empty preview") << 0 << 5'000;
        QTest::newRow("in place of a preview") << 5'000 << 6'000;
        QTest::newRow("longer than is told") << 30'000 << 40'000;
    }
    void aConversionIsToldAsOneChange()
    {
        QFETCH(int, rowsBefore);
        QFETCH(int, rows);
        WizardFixture f;
        Form3& page = f.wizard->page<Form3>();
        const auto convert = [&page](int count) {
            QByteArrayList lines{"id,name"};
            for (int n = 1; n <= count; ++n)
                lines << QByteArray::number(n) + ",name " + QByteArray::number(n);
            page.Text1.setText(lines.join("\r\n"));
            page.PushButton17->click();
            return page.previewText();
        };
        const QString before = rowsBefore ? convert(rowsBefore) : QString();
        AccessibleNotes::setObserver(takeEvent);
        told.clear();
        const QString after = convert(rows);
        AccessibleNotes::setObserver(nullptr);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].type, rowsBefore ? QAccessible::TextUpdated : QAccessible::TextInserted);
        QCOMPARE(told[0].position, 0);
        // The beginning is cut before a line break rather than inside it.
        const qsizetype most = 1024 * 1024;
        for (const auto& [part, whole] : {std::pair(told[0].removed, before), std::pair(told[0].inserted, after)}) {
            QVERIFY(whole.startsWith(part));
            QVERIFY(part.size() == whole.size() || part.size() == most || part.size() == most - 1);
        }
    }
};

QTEST_MAIN(TestPreviewAccessible)
#include "test_preview_accessible.moc"
