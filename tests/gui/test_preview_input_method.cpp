#include "preview/widget/preview_box.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextCharFormat>

namespace {
struct Preview {
    QWidget window;
    PreviewBox* box = new PreviewBox(&window);

    Preview(const QString& text)
    {
        window.resize(400, 200);
        box->resize(400, 200);
        window.show();
        box->setFocus();
        box->sink().clear();
        box->sink().append(text.toUtf8());
        box->flush();
    }
    QVariant query(Qt::InputMethodQuery query) const { return static_cast<QWidget*>(box)->inputMethodQuery(query); }
    void send(QInputMethodEvent& event) { QApplication::sendEvent(box, &event); }
    void composing(const QString& preedit, int cursor)
    {
        QTextCharFormat underlined;
        underlined.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        QInputMethodEvent event(preedit, {{QInputMethodEvent::TextFormat, 0, int(preedit.size()), underlined},
                                          {QInputMethodEvent::Cursor, cursor, 1, {}}});
        send(event);
    }
    void commit(const QString& text, int replaceFrom = 0, int replaceLength = 0)
    {
        QInputMethodEvent event;
        event.setCommitString(text, replaceFrom, replaceLength);
        send(event);
    }
    QImage view() const { return box->viewport()->grab().toImage(); }
};
}

class TestPreviewInputMethod : public QObject {
    Q_OBJECT
private slots:
    void composedTextIsShownThenCommitted()
    {
        Preview preview(QStringLiteral("<a>text</a>\r\n<b>x</b>"));
        QTest::keyClick(preview.box, Qt::Key_Right);
        QTest::keyClick(preview.box, Qt::Key_Right);
        QTest::keyClick(preview.box, Qt::Key_Right);
        const QImage plain = preview.view();
        const QRect caret = preview.query(Qt::ImCursorRectangle).toRect();

        // Shown at the caret, the text itself untouched; the caret rectangle
        // follows the composing cursor so that candidates open beside it.
        preview.composing(QStringLiteral("\u4e2d\u6587"), 1);
        QCOMPARE(preview.box->previewText(), QStringLiteral("<a>text</a>\r\n<b>x</b>"));
        const QImage composing = preview.view();
        QVERIFY(composing != plain);
        const QRect during = preview.query(Qt::ImCursorRectangle).toRect();
        QVERIFY(during.left() > caret.left());
        QCOMPARE(during.top(), caret.top());
        // Only around the caret's line does the picture change.
        for (int y = caret.bottom() + 2; y < plain.height(); y += 3)
            QCOMPARE(composing.copy(0, y, plain.width(), 1), plain.copy(0, y, plain.width(), 1));

        // The commit goes in once, the composing text is gone, and undo takes it out.
        preview.commit(QStringLiteral("\u4e2d\u6587"));
        QCOMPARE(preview.box->previewText(), QStringLiteral("<a>\u4e2d\u6587text</a>\r\n<b>x</b>"));
        QCOMPARE(preview.query(Qt::ImCursorPosition).toInt(), 5);
        QTest::keyClick(preview.box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(preview.box->previewText(), QStringLiteral("<a>text</a>\r\n<b>x</b>"));
        QCOMPARE(preview.view(), plain);

        // A commit that replaces text before the caret (a correction).
        QTest::keyClick(preview.box, Qt::Key_End);
        preview.commit(QStringLiteral("T"), -8, 4);
        QCOMPARE(preview.box->previewText(), QStringLiteral("<a>T</a>\r\n<b>x</b>"));
        // Composing over a selection leaves it until the commit replaces it.
        QTest::keyClick(preview.box, Qt::Key_Home);
        QTest::keyClick(preview.box, Qt::Key_Right, Qt::ShiftModifier);
        preview.composing(QStringLiteral("\u00e9"), 1);
        QCOMPARE(preview.box->selectedText(), QByteArray("<"));
        preview.commit(QStringLiteral("\u00e9"));
        QCOMPARE(preview.box->previewText(), QStringLiteral("\u00e9a>T</a>\r\n<b>x</b>"));
    }

    void queriesAnswered()
    {
        Preview preview(QStringLiteral("first line\r\n<v>\u00e9\u4e2d value</v>\r\nlast"));
        QTest::keyClick(preview.box, Qt::Key_Down);
        QTest::keyClick(preview.box, Qt::Key_End);
        QTest::keyClick(preview.box, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
        QTest::keyClick(preview.box, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
        // The current line alone, the caret and anchor in it, and in the whole text.
        QCOMPARE(preview.query(Qt::ImSurroundingText).toString(), QStringLiteral("<v>\u00e9\u4e2d value</v>"));
        QCOMPARE(preview.query(Qt::ImCursorPosition).toInt(), 6);
        QCOMPARE(preview.query(Qt::ImAnchorPosition).toInt(), 15);
        QCOMPARE(preview.query(Qt::ImCurrentSelection).toString(), QStringLiteral("value</v>"));
        QCOMPARE(preview.query(Qt::ImAbsolutePosition).toLongLong(), 12 + 6);
        QCOMPARE(preview.query(Qt::ImTextBeforeCursor).toString(), QStringLiteral("<v>\u00e9\u4e2d "));
        QVERIFY(preview.query(Qt::ImHints).toInt() & Qt::ImhMultiLine);
        QVERIFY(preview.query(Qt::ImEnabled).toBool());
        QCOMPARE(preview.query(Qt::ImFont).value<QFont>(), preview.box->font());
        QVERIFY(preview.box->testAttribute(Qt::WA_InputMethodEnabled));

        // A selection set by the input method counts from the surrounding text's start.
        QInputMethodEvent select(QString(), {{QInputMethodEvent::Selection, 3, 2, {}}});
        preview.send(select);
        QCOMPARE(preview.box->selectedText(), QStringLiteral("\u00e9\u4e2d").toUtf8());

        // In a long line the surrounding text is a stretch around the caret.
        Preview longLine(QString(200'000, QLatin1Char('x')));
        QTest::keyClick(longLine.box, Qt::Key_End);
        QTest::keyClick(longLine.box, Qt::Key_Left);
        const QString around = longLine.query(Qt::ImSurroundingText).toString();
        QVERIFY(around.size() > 1000 && around.size() < 5000);
        QCOMPARE(longLine.query(Qt::ImCursorPosition).toInt(), around.size() - 1);
    }
};

QTEST_MAIN(TestPreviewInputMethod)
#include "test_preview_input_method.moc"
