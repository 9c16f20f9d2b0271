/*
 * Drives a TextCursor over a PreviewDocument through one table of editing commands. After each
 * command, the test checks the document's UTF-8 bytes, the selection's anchor and caret, and the
 * command's answer. The rows share a single cursor, so each one starts from the text and caret
 * that the row before it left behind, and the later rows undo the earlier edits in turn. All
 * positions are byte offsets, so é and CR LF each span two bytes.
 */
#include "preview/text_cursor.h"

#include "preview/preview_document.h"

#include <QMimeData>
#include <QTest>

#include <functional>
#include <memory>

namespace {
// Text on the clipboard from another program.
std::unique_ptr<QMimeData> outside(const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// Folding every field into one string makes a failing QCOMPARE print the step's name together with
// all of its values, not only the first value that differs.
QString state(const char* step, const QByteArray& text, qint64 anchor, qint64 caret, const QVariant& answer)
{
    return QStringLiteral("%1: %2 [%3, %4] %5")
        .arg(QLatin1String(step), QString::fromUtf8(text))
        .arg(anchor)
        .arg(caret)
        .arg(answer.toString());
}
}

class TestTextCursor : public QObject {
    Q_OBJECT
private slots:
    // One session of editing, step by step: the text, the anchor and caret,
    // and what the command answered; then its steps undone one by one.
    void commandsMakeTheTextTheCaretAndTheStepsOfUndo()
    {
        PreviewDocument document;
        // Byte offsets run "<"=0, "a"=1, ">"=2, "caf"=3..5, é=6..7, so offset 8 is the "<" of
        // "</a>".
        document.append("<a>caf\xC3\xA9</a>\r\n<b/>");
        TextCursor cursor(document);
        struct Step {
            const char* name;
            std::function<QVariant(TextCursor&)> command;
            const char* text;
            qint64 anchor, caret;
            QVariant answer;
        };
        const auto backspace = [](TextCursor& c) { return QVariant(c.erase(true)); };
        const auto undo = [](TextCursor& c) { return QVariant(c.undo()); };
        // Worked numbers: typing CR LF at 8 moves the caret to 10, and one Backspace removes both
        // bytes (10→8). Pasting "q" at 14, between the CR at 13 and the LF, inserts it before the
        // CR. "Undo the Backspaces" reverses all three in one step, and "undo the typing" takes
        // back Enter and "x" together. Once nothing is left to undo, undo answers false. A new
        // edit empties redo, and moving the caret away starts a separate undo step.
        const Step steps[] = {
            {"Enter after é", [](TextCursor& c) { c.moveTo(8, false); return c.type("\r\n"); },
             "<a>caf\xC3\xA9\r\n</a>\r\n<b/>", 10, 10, true},
            {"type", [](TextCursor& c) { return c.type("x"); }, "<a>caf\xC3\xA9\r\nx</a>\r\n<b/>", 11, 11, true},
            {"Backspace", backspace, "<a>caf\xC3\xA9\r\n</a>\r\n<b/>", 10, 10, true},
            {"Backspace over CR LF", backspace, "<a>caf\xC3\xA9</a>\r\n<b/>", 8, 8, true},
            {"Backspace over é", backspace, "<a>caf</a>\r\n<b/>", 6, 6, true},
            {"Delete from between CR and LF", [](TextCursor& c) { c.moveTo(11, false); return c.erase(false); },
             "<a>caf</a><b/>", 10, 10, true},
            {"Delete at the end", [](TextCursor& c) { c.moveTo(14, false); return c.erase(false); },
             "<a>caf</a><b/>", 14, 14, false},
            {"type over a selection",
             [](TextCursor& c) { c.moveTo(3, false); c.moveTo(6, true); return c.type("th\xC3\xA9"); },
             "<a>th\xC3\xA9</a><b/>", 7, 7, true},
            {"cut a word", [](TextCursor& c) { c.selectWordAt(4); return c.cut().toUtf8(); }, "<a></a><b/>", 3, 3, "th\xC3\xA9"},
            {"cut nothing", [](TextCursor& c) { return c.cut().toUtf8(); }, "<a></a><b/>", 3, 3, ""},
            {"paste, breaks made CR LF",
             [](TextCursor& c) { c.moveTo(11, false); return c.paste(outside(QStringLiteral("\u00e9\nz\r")).get()); },
             "<a></a><b/>\xC3\xA9\r\nz\r\n", 18, 18, true},
            {"paste between CR and LF", [](TextCursor& c) { return c.pasteAt(14, outside(QStringLiteral("q")).get()); },
             "<a></a><b/>\xC3\xA9q\r\nz\r\n", 14, 14, true},
            {"undo that", undo, "<a></a><b/>\xC3\xA9\r\nz\r\n", 13, 13, true},
            {"undo the paste", undo, "<a></a><b/>", 11, 11, true},
            {"undo the cut", undo, "<a>th\xC3\xA9</a><b/>", 7, 7, true},
            {"undo typing over", undo, "<a>caf</a><b/>", 6, 6, true},
            {"undo Delete", undo, "<a>caf</a>\r\n<b/>", 12, 12, true},
            {"undo the Backspaces", undo, "<a>caf\xC3\xA9\r\nx</a>\r\n<b/>", 11, 11, true},
            {"undo the typing", undo, "<a>caf\xC3\xA9</a>\r\n<b/>", 8, 8, true},
            {"undo the conversion", undo, "<a>caf\xC3\xA9</a>\r\n<b/>", 8, 8, false},
            {"redo", [](TextCursor& c) { return c.redo(); }, "<a>caf\xC3\xA9\r\nx</a>\r\n<b/>", 11, 11, true},
            {"an edit, then redo", [](TextCursor& c) { c.type("y"); return c.redo(); },
             "<a>caf\xC3\xA9\r\nxy</a>\r\n<b/>", 12, 12, false},
            {"moved away and back, typing is a step of its own",
             [](TextCursor& c) { c.moveTo(0, false); c.moveTo(12, false); c.type("z"); return c.undo(); },
             "<a>caf\xC3\xA9\r\nxy</a>\r\n<b/>", 12, 12, true},
        };
        // Each outside() clipboard object is destroyed at the end of its statement, so paste may
        // only read it during that call.
        for (const Step& step : steps) {
            const QVariant answer = step.command(cursor);
            const TextSelection& selection = cursor.selection();
            QCOMPARE(state(step.name, document.toUtf8(), selection.anchor(), selection.caret(), answer),
                     state(step.name, step.text, step.anchor, step.caret, step.answer));
        }
    }
};

QTEST_GUILESS_MAIN(TestTextCursor)
#include "test_text_cursor.moc"
