// The preview's gestures by family: clicks by count and what drags after
// them grow by, the primary selection and the middle button, the editing
// keys, and the edit menu.
#include "preview/widget/preview_box.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
struct Window {
    QWidget window;
    PreviewBox* box = new PreviewBox(&window);

    explicit Window(const QString& text)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        window.resize(400, 220);
        window.show();
        window.activateWindow();
        box->setFocus();
        box->sink().clear();
        box->sink().append(text.toUtf8());
        box->flush();
    }
    QWidget* view() const { return box->viewport(); }
    QByteArray text() const { return box->document().toUtf8(); }
    // A point on the given line of the view, after the first `chars` characters of `line`.
    QPoint pointAfter(int row, const QString& chars) const
    {
        const int height = box->fontMetrics().lineSpacing();
        return QPoint(3 + box->fontMetrics().horizontalAdvance(chars), row * height + height / 2);
    }
};

void press(QWidget* widget, QKeySequence::StandardKey standard)
{
    const QKeyCombination keys = QKeySequence::keyBindings(standard).constFirst()[0];
    QTest::keyClick(widget, keys.key(), keys.keyboardModifiers());
}

// Text on the clipboard from another program.
std::unique_ptr<QMimeData> outside(const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// The menu's entries by their text without the key shown after it.
QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) == text)
            return action;
    }
    return nullptr;
}

// Which entries are enabled, in the menu's order.
QStringList enabled(QMenu* menu)
{
    QStringList names;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->isEnabled())
            names.append(action->text().section(QLatin1Char('\t'), 0, 0));
    }
    return names;
}
}

class TestPreviewGestures : public QObject {
    Q_OBJECT
private slots:
    void clicksByCountAndTheDragsThatFollow()
    {
        Window w(QStringLiteral("<r>\r\n  <name>alpha beta</name>\r\n</r>"));
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QWidget* view = w.view();
        const QPoint onAlpha = w.pointAfter(1, QStringLiteral("  <name>al"));

        // Double click, then a third press in time and in place: the whole line, with its break.
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, onAlpha);
        QCOMPARE(w.box->selectedText(), QByteArray("alpha"));
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, onAlpha);
        QCOMPARE(w.box->selectedText(), QByteArray("  <name>alpha beta</name>\r\n"));
        // A drag from there grows by whole lines, up and down.
        QTest::mouseMove(view, w.pointAfter(0, QStringLiteral("<")));
        QCOMPARE(w.box->selectedText(), QByteArray("<r>\r\n  <name>alpha beta</name>\r\n"));
        QTest::mouseMove(view, w.pointAfter(2, QStringLiteral("<")));
        QCOMPARE(w.box->selectedText(), QByteArray("  <name>alpha beta</name>\r\n</r>"));
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, w.pointAfter(2, QStringLiteral("<")));

        // A double click, then a drag: whole words, both ways from the first one.
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, onAlpha);
        QTest::mouseMove(view, w.pointAfter(1, QStringLiteral("  <name>alpha b")));
        QCOMPARE(w.box->selectedText(), QByteArray("alpha beta"));
        QTest::mouseMove(view, w.pointAfter(1, QStringLiteral("  <n")));
        QCOMPARE(w.box->selectedText(), QByteArray("name>alpha"));
        QCOMPARE(w.box->cursorPosition(), 8);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, w.pointAfter(1, QStringLiteral("  <n")));

        // A press far from the double click is a single click, whatever the time.
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, onAlpha);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, w.pointAfter(0, QStringLiteral("<r")));
        QVERIFY(w.box->selectedText().isEmpty());
        QCOMPARE(w.box->cursorPosition(), 2);
        // A triple click on the last line, which has no break.
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, w.pointAfter(2, QStringLiteral("<")));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, w.pointAfter(2, QStringLiteral("<")));
        QCOMPARE(w.box->selectedText(), QByteArray("</r>"));

        // Shift+click moves the caret's end, from wherever the anchor was left.
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, w.pointAfter(1, QStringLiteral("  <name>")));
        QTest::keyClick(w.box, Qt::Key_Right, Qt::ShiftModifier);
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, w.pointAfter(1, QStringLiteral("  <name>alpha")));
        QCOMPARE(w.box->selectedText(), QByteArray("alpha"));
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, w.pointAfter(0, QStringLiteral("<r>")));
        QCOMPARE(w.box->selectedText(), QByteArray("\r\n  <name>"));
        QCOMPARE(w.text(), QByteArray("<r>\r\n  <name>alpha beta</name>\r\n</r>"));
    }

    void theMiddleButtonPastesThePrimarySelection()
    {
        Window w(QStringLiteral("<a>one</a>\r\n<b>two</b>"));
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QClipboard* clipboard = QGuiApplication::clipboard();

        // What the middle button does with the primary selection's text.
        w.box->pasteAt(3, outside(QStringLiteral("x\ny")).get());  // its line break becomes CR LF
        QCOMPARE(w.text(), QByteArray("<a>x\r\nyone</a>\r\n<b>two</b>"));
        QCOMPARE(w.box->cursorPosition(), 7);
        w.box->pasteAt(w.box->document().size(), outside(QString()).get());  // nothing to paste
        QCOMPARE(w.box->cursorPosition(), 7);
        press(w.box, QKeySequence::Undo);  // one step
        QCOMPARE(w.text(), QByteArray("<a>one</a>\r\n<b>two</b>"));
        w.box->pasteAt(2 + 1000, outside(QStringLiteral("\u00e9")).get());  // past the end: at the end
        QCOMPARE(w.text(), QByteArray("<a>one</a>\r\n<b>two</b>\xC3\xA9"));
        press(w.box, QKeySequence::Undo);

        QWidget* view = w.view();
        const QPoint afterTwo = w.pointAfter(1, QStringLiteral("<b>two"));
        if (!clipboard->supportsSelection()) {
            // Without a primary selection the middle button only focuses.
            QTest::mouseClick(view, Qt::MiddleButton, Qt::NoModifier, afterTwo);
            QCOMPARE(w.text(), QByteArray("<a>one</a>\r\n<b>two</b>"));
            QSKIP("this platform has no primary selection");
        }
        // A selection offers itself; the middle button puts it in at the pointer.
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, w.pointAfter(0, QStringLiteral("<a>o")));
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, w.pointAfter(0, QStringLiteral("<a>o")));
        QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("one"));
        QTest::mouseClick(view, Qt::MiddleButton, Qt::NoModifier, afterTwo);
        QCOMPARE(w.text(), QByteArray("<a>one</a>\r\n<b>twoone</b>"));
        // The offered text stays what was selected when the text under it changes.
        press(w.box, QKeySequence::SelectAll);
        QTest::keyClicks(w.box, "z");
        QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("<a>one</a>\r\n<b>twoone</b>"));
    }

    void wordAndCharacterKeys()
    {
        Window w(QStringLiteral("<v>caf\u00e9 au_lait</v>\r\nnext"));
        auto* veto = new QAction(&w.window);  // the window's shortcuts must not take the box's keys
        veto->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Backspace), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                            QKeySequence(Qt::CTRL | Qt::Key_Y)});
        w.window.addAction(veto);
        int vetoed = 0;
        connect(veto, &QAction::triggered, [&] { ++vetoed; });
        QVERIFY(QTest::qWaitForWindowActive(&w.window));

        QTest::keyClick(w.box, Qt::Key_End);
        QTest::keyClick(w.box, Qt::Key_Backspace, Qt::ControlModifier);  // over ">" and the word "v"
        QCOMPARE(w.text(), QByteArray("<v>caf\xC3\xA9 au_lait</\r\nnext"));
        QTest::keyClick(w.box, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(w.text(), QByteArray("<v>caf\xC3\xA9 \r\nnext"));
        QTest::keyClick(w.box, Qt::Key_Home);
        QTest::keyClick(w.box, Qt::Key_Delete, Qt::ControlModifier);  // to the next word's start
        QCOMPARE(w.text(), QByteArray("v>caf\xC3\xA9 \r\nnext"));
        QTest::keyClick(w.box, Qt::Key_Right, Qt::ControlModifier);
        QTest::keyClick(w.box, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(w.box->cursorPosition(), 8);
        QTest::keyClick(w.box, Qt::Key_Left);
        QTest::keyClick(w.box, Qt::Key_Backspace);  // the whole "é"
        QCOMPARE(w.text(), QByteArray("v>caf \r\nnext"));
        QTest::keyClick(w.box, Qt::Key_End);
        QTest::keyClick(w.box, Qt::Key_Delete, Qt::ControlModifier);  // at a line's end: its break
        QCOMPARE(w.text(), QByteArray("v>caf next"));
        // With a selection, the word keys erase just the selection.
        QTest::keyClick(w.box, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(w.box, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(w.text(), QByteArray("v>cafnext"));
        QCOMPARE(vetoed, 0);

        // Every redo key the platforms use brings the steps back.
        for (int i = 0; i < 6; ++i)
            press(w.box, QKeySequence::Undo);
        QCOMPARE(w.text(), QByteArray("<v>caf\xC3\xA9 au_lait</v>\r\nnext"));
        QTest::keyClick(w.box, Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(w.box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.text(), QByteArray("<v>caf\xC3\xA9 \r\nnext"));
        QCOMPARE(vetoed, 0);
    }

    void pagesAndDocumentEndsSelect()
    {
        QStringList lines;
        for (int n = 0; n < 300; ++n)
            lines.append(QStringLiteral("row %1").arg(n));
        Window w(lines.join(QStringLiteral("\r\n")));
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        const int page = w.box->verticalScrollBar()->pageStep();
        QTest::keyClick(w.box, Qt::Key_PageDown, Qt::ShiftModifier);
        QCOMPARE(w.box->document().lineOf(w.box->cursorPosition()), page);
        QVERIFY(w.box->selectedText().startsWith("row 0\r\nrow 1\r\n"));
        QTest::keyClick(w.box, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.box->selectedText(), w.text());
        QTest::keyClick(w.box, Qt::Key_PageUp, Qt::ShiftModifier);
        QCOMPARE(w.box->document().lineOf(w.box->cursorPosition()), 299 - page);
        QTest::keyClick(w.box, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(w.box->selectedText().isEmpty());
        QCOMPARE(w.box->cursorPosition(), 0);
    }

    void theEditMenuFollowsWhatApplies()
    {
        Window w{QString()};
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        const auto menu = [&] { return std::unique_ptr<QMenu>(w.box->createContextMenu()); };

        // Empty, nothing to paste: all off. The texts and keys are Qt's own.
        auto empty = menu();
        QCOMPARE(enabled(empty.get()), QStringList{});
        QCOMPARE(entry(empty.get(), QStringLiteral("&Undo"))->text(),
                 QStringLiteral("&Undo\t") + QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText));
        QCOMPARE(entry(empty.get(), QStringLiteral("Select All"))->text(),
                 QStringLiteral("Select All\t")
                     + QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText));
        for (const char* text : {"&Redo", "Cu&t", "&Copy", "&Paste", "Delete"})
            QVERIFY2(entry(empty.get(), QString::fromLatin1(text)), text);

        clipboard->setText(QStringLiteral("pasted"));
        QCOMPARE(enabled(menu().get()), QStringList{QStringLiteral("&Paste")});
        entry(menu().get(), QStringLiteral("&Paste"))->trigger();
        QCOMPARE(w.text(), QByteArray("pasted"));
        QCOMPARE(enabled(menu().get()), (QStringList{"&Undo", "&Paste", "Select All"}));

        // Select All, then everything that works on a selection.
        entry(menu().get(), QStringLiteral("Select All"))->trigger();
        QCOMPARE(w.box->selectedText(), QByteArray("pasted"));
        QCOMPARE(enabled(menu().get()), (QStringList{"&Undo", "Cu&t", "&Copy", "&Paste", "Delete"}));
        QTest::keyClick(w.box, Qt::Key_Left, Qt::ShiftModifier);
        entry(menu().get(), QStringLiteral("&Copy"))->trigger();
        QCOMPARE(clipboard->text(), QStringLiteral("paste"));
        entry(menu().get(), QStringLiteral("Delete"))->trigger();
        QCOMPARE(w.text(), QByteArray("d"));
        QCOMPARE(clipboard->text(), QStringLiteral("paste"));  // Delete leaves the clipboard
        entry(menu().get(), QStringLiteral("&Undo"))->trigger();
        QCOMPARE(w.text(), QByteArray("pasted"));
        QCOMPARE(enabled(menu().get()), (QStringList{"&Undo", "&Redo", "&Paste", "Select All"}));
        entry(menu().get(), QStringLiteral("&Redo"))->trigger();
        QCOMPARE(w.text(), QByteArray("d"));
        press(w.box, QKeySequence::SelectAll);
        entry(menu().get(), QStringLiteral("Cu&t"))->trigger();
        QVERIFY(w.box->document().isEmpty());
        QCOMPARE(clipboard->text(), QStringLiteral("d"));

        // Text that a conversion is still gathering counts as there.
        w.box->sink().clear();
        w.box->sink().append("<r>\r\n");
        QCOMPARE(enabled(menu().get()), (QStringList{"&Paste", "Select All"}));
    }
};

QTEST_MAIN(TestPreviewGestures)
#include "test_preview_gestures.moc"
