/*
 * Exercises PreviewBox as a user would, through keys, input-method events, mouse and wheel events,
 * the clipboard and the context menu. It does this inside a window that puts a line edit before
 * and after the box, so focus moves can be seen. Text is loaded the way a conversion loads it,
 * through the box's sink. It is read back as UTF-8 bytes, the same unit as cursorPosition and
 * selectedText, and a CR LF counts as one caret step. The tests cover editing, keyboard and mouse
 * selection, auto-scroll while dragging, scrolling that follows the caret, the flag that
 * contentChanged carries for each edit, and how the selection and a lone CR are painted.
 */
#include "preview/widget/preview_box.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {
// A window with the box between two other controls, the box focused.
struct Window {
    QWidget window;
    // The two line edits and the box are children of window, which deletes them. They are created
    // in this order, so by default the box sits between the edits in the tab chain.
    QLineEdit* before = new QLineEdit(&window);
    PreviewBox* box = new PreviewBox(&window);
    QLineEdit* after = new QLineEdit(&window);

    // The small size makes 200 or 1000 lines, and a 400-character line, overflow the view so that
    // the scroll bars come into play.
    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(box);
        layout->addWidget(after);
        window.resize(376, 220);
        window.show();
        window.activateWindow();
        box->setFocus();
    }
    // Text put in as a conversion does, shown at once.
    void fill(const QString& text)
    {
        // The sink is cleared first so the text replaces what was there. flush makes the gathered
        // text shown at once; append alone waits for the event loop, as everyChangeIsAnnounced
        // checks.
        box->sink().clear();
        box->sink().append(text.toUtf8());
        box->flush();
    }
    // Converts back to UTF-8, so comparisons use the same bytes that the caret and selection
    // count.
    QByteArray text() { return box->previewText().toUtf8(); }
    int lineHeight() const { return box->fontMetrics().lineSpacing(); }
    // A point on the given line of the view, `x` pixels in.
    QPoint pointOn(int row, int x) const { return QPoint(x, row * lineHeight() + lineHeight() / 2); }
};

// Uses the platform's first binding for the standard action, and sends only the first key
// combination of that binding.
void press(QWidget* widget, QKeySequence::StandardKey standard)
{
    const QKeyCombination keys = QKeySequence::keyBindings(standard).constFirst()[0];
    QTest::keyClick(widget, keys.key(), keys.keyboardModifiers());
}

QString manyLines(int count)
{
    QStringList lines;
    for (int n = 0; n < count; ++n)
        lines.append(QStringLiteral("line %1").arg(n));
    return lines.join(QStringLiteral("\r\n"));
}
}

class TestPreviewBox : public QObject {
    Q_OBJECT
private slots:
    void typingEnterBackspaceAndDelete()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QTest::keyClicks(w.box, "ab");
        QTest::keyClick(w.box, Qt::Key_Return);
        QTest::keyClicks(w.box, "cd");
        QCOMPARE(w.text(), QByteArray("ab\r\ncd"));
        // "ab", CR LF and "cd" make six bytes, so the caret at the end is at 6.
        QCOMPARE(w.box->cursorPosition(), 6);

        QTest::keyClick(w.box, Qt::Key_Left);
        QTest::keyClick(w.box, Qt::Key_Left);
        QCOMPARE(w.box->cursorPosition(), 4);
        QTest::keyClick(w.box, Qt::Key_Left);  // over CR LF at once
        QCOMPARE(w.box->cursorPosition(), 2);
        QTest::keyClick(w.box, Qt::Key_Delete);  // the whole line break
        QCOMPARE(w.text(), QByteArray("abcd"));
        QTest::keyClick(w.box, Qt::Key_Backspace);
        QCOMPARE(w.text(), QByteArray("acd"));

        // Non-ASCII text, from keys and from an input method, is kept as UTF-8.
        QTest::sendKeyEvent(QTest::Click, w.box, Qt::Key_Eacute, QStringLiteral("é"), Qt::NoModifier);
        QInputMethodEvent typed;
        typed.setCommitString(QStringLiteral("東京"));
        QCoreApplication::sendEvent(w.box, &typed);
        // After Backspace removed b, the caret was at 1. é adds two bytes and 東京 six, all inserted
        // there before cd.
        QCOMPARE(w.text(), QByteArray("a\xC3\xA9\xE6\x9D\xB1\xE4\xBA\xAC" "cd"));
        QTest::keyClick(w.box, Qt::Key_Backspace);  // one character, three bytes
        QCOMPARE(w.text(), QByteArray("a\xC3\xA9\xE6\x9D\xB1" "cd"));
        // 1 for a, 2 for é and 3 for 東 give 6.
        QCOMPARE(w.box->cursorPosition(), 6);

        // Control keys type nothing; Ctrl+Tab types a tab; Tab and Shift+Tab leave the box.
        QTest::keyClick(w.box, Qt::Key_Escape);
        QTest::keyClick(w.box, Qt::Key_F5);
        QTest::keyClick(w.box, Qt::Key_Tab, Qt::ControlModifier);
        // Escape and F5 left the text alone, and Ctrl+Tab put a tab at byte 6.
        QCOMPARE(w.text(), QByteArray("a\xC3\xA9\xE6\x9D\xB1\tcd"));
        QTest::keyClick(w.box, Qt::Key_Tab);
        QVERIFY(w.after->hasFocus());
        w.box->setFocus();
        QTest::keyClick(w.box, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(w.before->hasFocus());
        QCOMPARE(w.text(), QByteArray("a\xC3\xA9\xE6\x9D\xB1\tcd"));
        // After all the edits, previewText and the document must hold the same bytes.
        QCOMPARE(w.box->previewText().toUtf8(), w.box->document().toUtf8());
    }

    void selectingWithTheKeyboard()
    {
        Window w;
        w.fill(QStringLiteral("one two\r\nthree\r\nthr"));
        QTest::keyClick(w.box, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(w.box, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(w.box, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(w.box->selectedText(), QByteArray("one"));
        // Ctrl+Shift+Right from byte 3 takes in the space and stops at the start of "two", byte 4.
        QTest::keyClick(w.box, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.box->selectedText(), QByteArray("one "));
        QTest::keyClick(w.box, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(w.box->selectedText(), QByteArray("one two"));
        QTest::keyClick(w.box, Qt::Key_Down, Qt::ShiftModifier);  // past the end of a shorter line
        // "three" is only 5 long, so Down from column 7 clamps to its end, byte 14.
        QCOMPARE(w.box->selectedText(), QByteArray("one two\r\nthree"));
        QTest::keyClick(w.box, Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(w.box->selectedText(), QByteArray("one two\r\n"));
        // Right without Shift ends the selection at its far end.
        QTest::keyClick(w.box, Qt::Key_Right);
        // The selection was 0 to 9, so its far end is 9, the start of "three".
        QCOMPARE(w.box->cursorPosition(), 9);
        QVERIFY(w.box->selectedText().isEmpty());
        QTest::keyClick(w.box, Qt::Key_Left, Qt::ControlModifier);  // at a line's start: over the break
        QCOMPARE(w.box->cursorPosition(), 7);
        QTest::keyClick(w.box, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(w.box->cursorPosition(), 4);
        QTest::keyClick(w.box, Qt::Key_End);
        QTest::keyClick(w.box, Qt::Key_Left, Qt::ControlModifier);  // from a word's end to its start
        QCOMPARE(w.box->cursorPosition(), 4);

        QTest::keyClick(w.box, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.box->selectedText(), QByteArray("two\r\nthree\r\nthr"));
        // Up and down keep the column they started from.
        QTest::keyClick(w.box, Qt::Key_End);
        QTest::keyClick(w.box, Qt::Key_Up);
        // From byte 19, column 3 of the last line, Up lands on column 3 of "three": 9 + 3 = 12.
        QCOMPARE(w.box->cursorPosition(), 12);
        QTest::keyClick(w.box, Qt::Key_End);
        QTest::keyClick(w.box, Qt::Key_Down);
        // End took the caret to column 5 (byte 14). The last line has only 3 columns, so Down ends
        // at its end, byte 19.
        QCOMPARE(w.box->cursorPosition(), 19);
        QTest::keyClick(w.box, Qt::Key_Up);
        // Up gives 14, not 12, because column 5 from before the Down is remembered although the
        // last line was shorter.
        QCOMPARE(w.box->cursorPosition(), 14);

        QTest::keyClick(w.box, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(w.box, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClicks(w.box, "2");  // typing replaces the selection
        QCOMPARE(w.text(), QByteArray("2\r\nthree\r\nthr"));

        // SelectAll covers every byte. A later Ctrl+Home drops the selection and puts the caret at
        // 0.
        press(w.box, QKeySequence::SelectAll);
        QCOMPARE(w.box->selectedText(), w.text());
        QTest::keyClick(w.box, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(w.box->cursorPosition(), 0);
        QVERIFY(w.box->selectedText().isEmpty());
    }

    void selectingWithTheMouse()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.fill(QStringLiteral("abc\r\nthree words here\r\nxyz"));
        QWidget* view = w.box->viewport();
        // Focus goes to the other edit first, so the mouse press must be what gives the box focus.
        w.before->setFocus();

        // From the very left of the first line to past the end of the second.
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, w.pointOn(0, 0));
        QVERIFY(w.box->hasFocus());
        // x = width - 2 lies past the text of row 1, so the drag ends at that line's end, before
        // its CR LF.
        QTest::mouseMove(view, w.pointOn(1, view->width() - 2));
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, w.pointOn(1, view->width() - 2));
        QCOMPARE(w.box->selectedText(), QByteArray("abc\r\nthree words here"));

        // Shift+click moves only the caret's end.
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, w.pointOn(2, view->width() - 2));
        QCOMPARE(w.box->selectedText(), QByteArray("abc\r\nthree words here\r\nxyz"));
        // A plain click past the end of the last line drops the selection and puts the caret at
        // document().size(), after "xyz".
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, w.pointOn(2, view->width() - 2));
        QVERIFY(w.box->selectedText().isEmpty());
        QCOMPARE(w.box->cursorPosition(), w.box->document().size());

        // A double click selects the word under the pointer.
        const int intoThree = w.box->fontMetrics().horizontalAdvance(QStringLiteral("th"));
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, w.pointOn(1, intoThree));
        QCOMPARE(w.box->selectedText(), QByteArray("three"));
    }

    void draggingPastTheEdgeScrolls()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.fill(manyLines(200));
        QWidget* view = w.box->viewport();
        QScrollBar* bar = w.box->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, w.pointOn(0, 0));
        // Holding the button 30 pixels below the view starts a scroll that goes on by itself.
        // QTRY_VERIFY keeps running the event loop until the bar passes 3.
        QTest::mouseMove(view, QPoint(5, view->height() + 30));
        QTRY_VERIFY(bar->value() > 3);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(5, view->height() + 30));
        const int scrolled = bar->value();
        QVERIFY(w.box->selectedText().startsWith("line 0\r\nline 1\r\n"));
        // The caret follows to the last line in view, and stays when the button is up.
        const qint64 caretLine = w.box->document().lineOf(w.box->cursorPosition());
        // The caret line must lie between the top visible line and the line that is view height
        // divided by line height further down.
        QVERIFY(caretLine >= scrolled && caretLine <= scrolled + view->height() / w.lineHeight());
        // For 200 ms after the release the bar does not move, so the auto-scroll stopped with the
        // button.
        QTest::qWait(200);
        QCOMPARE(bar->value(), scrolled);
    }

    void clipboardCopyCutAndPaste()
    {
        Window w;
        QClipboard* clipboard = QGuiApplication::clipboard();
        w.fill(QStringLiteral("alpha beta"));
        // Ctrl+Shift+Right from 0 selects "alpha " up to the start of the next word.
        QTest::keyClick(w.box, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        press(w.box, QKeySequence::Copy);
        QCOMPARE(clipboard->text(), QStringLiteral("alpha "));
        QCOMPARE(w.text(), QByteArray("alpha beta"));
        press(w.box, QKeySequence::Cut);
        // Cut leaves the caret at 0, so End is needed to paste after "beta".
        QCOMPARE(w.text(), QByteArray("beta"));
        QTest::keyClick(w.box, Qt::Key_End);
        press(w.box, QKeySequence::Paste);
        QCOMPARE(w.text(), QByteArray("betaalpha "));

        // The keys of old: Ctrl+Insert, Shift+Delete, Shift+Insert.
        QTest::keyClick(w.box, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(w.box, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("betaalpha "));
        QTest::keyClick(w.box, Qt::Key_Delete, Qt::ShiftModifier);
        QVERIFY(w.box->document().isEmpty());
        // Pasting twice shows that the clipboard still held the text after Shift+Delete cut it.
        QTest::keyClick(w.box, Qt::Key_Insert, Qt::ShiftModifier);
        QTest::keyClick(w.box, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(w.text(), QByteArray("betaalpha betaalpha "));

        // Pasted lines end in CR LF like all others; non-ASCII survives the trip.
        clipboard->setText(QStringLiteral("1\n2\r3\r\n\u00e9"));
        press(w.box, QKeySequence::Paste);
        // \n, \r and \r\n each become CR LF, and é becomes the two bytes C3 A9.
        QCOMPARE(w.text(), QByteArray("betaalpha betaalpha 1\r\n2\r\n3\r\n\xC3\xA9"));
        // Shift+Left takes the whole two-byte é in one step. Typing x over it afterwards leaves
        // the clipboard as copied.
        QTest::keyClick(w.box, Qt::Key_Left, Qt::ShiftModifier);
        press(w.box, QKeySequence::Copy);
        QTest::keyClicks(w.box, "x");  // typed over what was copied
        QCOMPARE(clipboard->text(), QStringLiteral("\u00e9"));
        QCOMPARE(w.box->previewText().toUtf8(), w.box->document().toUtf8());
    }

    void scrollingKeepsTheCaretInView()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.fill(manyLines(1000) + QStringLiteral("\r\n") + QString(400, QLatin1Char('w')));
        QScrollBar* bar = w.box->verticalScrollBar();
        const int page = bar->pageStep();
        QVERIFY(page >= 2);
        // manyLines gives 1000 lines and the long line makes 1001, so with page rows visible the
        // bar tops out at 1001 - page.
        QCOMPARE(bar->maximum(), 1001 - page);
        const auto caretLine = [&] { return w.box->document().lineOf(w.box->cursorPosition()); };
        const auto caretInView = [&] { return caretLine() >= bar->value() && caretLine() < bar->value() + page; };

        for (int i = 0; i < page + 3; ++i)
            QTest::keyClick(w.box, Qt::Key_Down);
        QCOMPARE(caretLine(), page + 3);
        QVERIFY(caretInView());
        // The view scrolls just enough to make the caret the last visible row: value + page - 1 =
        // page + 3 gives 4.
        QCOMPARE(bar->value(), 4);
        QTest::keyClick(w.box, Qt::Key_PageDown);
        QCOMPARE(caretLine(), 2 * page + 3);
        // PageDown moves the caret and the view by one page each, so the caret keeps its row on
        // screen.
        QCOMPARE(bar->value(), 4 + page);
        QTest::keyClick(w.box, Qt::Key_PageUp);
        QTest::keyClick(w.box, Qt::Key_PageUp);
        // Two PageUps take the caret back 2 * page lines, from 2 * page + 3 to 3.
        QCOMPARE(caretLine(), 3);
        QVERIFY(caretInView());

        // The wheel scrolls the view and leaves the caret where it is.
        QWidget* view = w.box->viewport();
        // A -120 angle delta is one wheel notch toward the end of the text, so the bar value goes
        // up.
        QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        const int before = bar->value();
        QCoreApplication::sendEvent(view, &wheel);
        QVERIFY(bar->value() > before);
        QCOMPARE(caretLine(), 3);

        // The last, long line: the view goes down and right with the caret.
        QScrollBar* across = w.box->horizontalScrollBar();
        // Ctrl+End puts the caret after the 400 w's, wider than the view, so the horizontal bar
        // leaves 0.
        QTest::keyClick(w.box, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(caretInView());
        QVERIFY(across->value() > 0);
        QTest::keyClick(w.box, Qt::Key_Home);
        QCOMPARE(across->value(), 0);
        QTest::keyClick(w.box, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(bar->value(), 0);
        bar->setValue(500);
        QCOMPARE(bar->value(), 500);
        QTest::keyClicks(w.box, "x");  // typing brings the caret back into view
        QCOMPARE(bar->value(), 0);
    }

    void rightButtonFocusesAndOpensTheEditMenuWithoutMoving()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.fill(QStringLiteral("abc\r\ndef"));
        w.before->setFocus();
        QWidget* view = w.box->viewport();
        // The right press on row 1 gives the box focus. The checks after the menu show that it
        // leaves the caret at 0 and the text unchanged.
        QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, w.pointOn(1, 20));
        QVERIFY(w.box->hasFocus());
        // The context-menu event is sent directly to the viewport at the same point as the press.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, w.pointOn(1, 20), view->mapToGlobal(w.pointOn(1, 20)));
        QCoreApplication::sendEvent(view, &menu);
        QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, w.pointOn(1, 20));
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        QCOMPARE(popup->objectName(), QStringLiteral("previewEditMenu"));
        popup->close();
        QCOMPARE(w.box->cursorPosition(), 0);
        QCOMPARE(w.text(), QByteArray("abc\r\ndef"));
    }

    void everyChangeIsAnnounced()
    {
        Window w;
        QSignalSpy changes(w.box, &PreviewBox::contentChanged);
        // Turns each contentChanged emitted since the last call into its bool argument and empties
        // the spy, so each check sees only its own signals. In every check here, the flag is false
        // exactly when the box is left empty.
        const auto took = [&] {
            QList<bool> held;
            for (const QList<QVariant>& change : changes)
                held.append(change.at(0).toBool());
            changes.clear();
            return held;
        };
        w.box->sink().clear();
        // Clearing the sink emits once even though the box was already empty.
        QCOMPARE(took(), QList<bool>{false});
        w.box->sink().append("<r>\r\n");
        QCOMPARE(took(), QList<bool>{});  // gathered, not yet shown
        QCoreApplication::processEvents();
        // processEvents runs the deferred show of the gathered piece, which emits true.
        QCOMPARE(took(), QList<bool>{true});
        w.box->sink().append("</r>");  // the last piece shows at once
        QCOMPARE(took(), QList<bool>{true});

        press(w.box, QKeySequence::SelectAll);
        QCOMPARE(took(), QList<bool>{});
        press(w.box, QKeySequence::Cut);
        // Cutting everything leaves the box empty, so the flag is false. SelectAll alone emitted
        // nothing.
        QCOMPARE(took(), QList<bool>{false});
        press(w.box, QKeySequence::Paste);
        QCOMPARE(took(), QList<bool>{true});
        QTest::keyClick(w.box, Qt::Key_Backspace);
        QCOMPARE(took(), QList<bool>{true});
        QTest::keyClicks(w.box, "z");
        QCOMPARE(took(), QList<bool>{true});
        QTest::keyClick(w.box, Qt::Key_Return);
        QCOMPARE(took(), QList<bool>{true});
        press(w.box, QKeySequence::Undo);  // the typing, Enter included
        QCOMPARE(took(), QList<bool>{true});
        for (int i = 0; i < 4; ++i)  // Backspace, paste, cut, then nothing left
            press(w.box, QKeySequence::Undo);
        // Undoing the Backspace gives true, the paste false (empty) and the cut true. The fourth
        // Undo finds nothing and emits nothing.
        QCOMPARE(took(), (QList<bool>{true, false, true}));
        press(w.box, QKeySequence::Redo);
        QCOMPARE(took(), QList<bool>{false});
        press(w.box, QKeySequence::Redo);
        QCOMPARE(took(), QList<bool>{true});
        QTest::keyClick(w.box, Qt::Key_Left);
        // A caret move emits nothing, and neither does Delete at the very end.
        QCOMPARE(took(), QList<bool>{});
        QTest::keyClick(w.box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w.box, Qt::Key_Delete);  // nothing to delete
        QCOMPARE(took(), QList<bool>{});
        QCOMPARE(w.text(), QByteArray("<r>\r\n</r>"));
    }

    void theSelectionAndABareCrAreShown()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.fill(QStringLiteral("ab"));
        // The grabs of "ab" and "a\rb" must differ, so a lone CR is drawn rather than skipped.
        const QImage plain = w.box->viewport()->grab().toImage();
        w.fill(QStringLiteral("a\rb"));
        const QImage withCr = w.box->viewport()->grab().toImage();
        QVERIFY(plain != withCr);

        const QColor highlight = w.box->palette().color(QPalette::Highlight);
        // Looks for any pixel exactly in the palette's Highlight colour. There is none while
        // nothing is selected, and there is some after SelectAll.
        const auto highlighted = [&](const QImage& image) {
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (image.pixelColor(x, y) == highlight)
                        return true;
                }
            }
            return false;
        };
        QVERIFY(!highlighted(withCr));
        press(w.box, QKeySequence::SelectAll);
        QVERIFY(highlighted(w.box->viewport()->grab().toImage()));
    }
};

// QTEST_MAIN supplies main(), and the .moc include brings in the meta-object code for the Q_OBJECT
// class declared in this .cpp file.
QTEST_MAIN(TestPreviewBox)
#include "test_preview_box.moc"
