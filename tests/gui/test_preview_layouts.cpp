#include "preview/preview_box.h"

#include <QApplication>
#include <QTest>

namespace {
int caretX(PreviewBox* box)
{
    return static_cast<QWidget*>(box)->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
}

QString textOf(const LaidLine& line)
{
    return line.chunkAt(line.start()).layout->text();
}
}

class TestPreviewLayouts : public QObject {
    Q_OBJECT
private slots:
    void linesAreKeptUntilClearedAndTheOldestGoFirst()
    {
        QWidget device;
        PreviewDocument document;
        document.append("one\r\ntwo\r\nthree");
        LineLayouts layouts(document, &device);
        const QFont font = device.font();
        const LaidLine* first = &layouts.line(1, font);
        QCOMPARE(textOf(*first), QStringLiteral("two"));
        QCOMPARE(first->start(), 5);
        QCOMPARE(&layouts.line(1, font), first);  // the blink's second look lays nothing out

        layouts.setCapacity(2);
        layouts.line(0, font);
        layouts.line(1, font);
        layouts.line(2, font);  // line 0 was the least lately used
        QCOMPARE(layouts.size(), size_t(2));
        QCOMPARE(&layouts.line(1, font), first);

        document.replace(0, 0, "zero\r\n");
        layouts.clear();
        QCOMPARE(textOf(layouts.line(1, font)), QStringLiteral("one"));
        QCOMPARE(layouts.line(1, font).start(), 6);
        QCOMPARE(layouts.line(1, font).chunkAt(6).offsetOf(3), 9);
    }

    // The box's questions about the caret and the pointer answer from the
    // text as it is now, never from a line laid out before an edit.
    void theCaretAndThePointerFollowEditsAndTheFont()
    {
        QWidget window;
        PreviewBox* box = new PreviewBox(&window);
        window.resize(300, 200);
        box->resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setFocus();
        box->sink().clear();
        box->sink().append("abc\r\nabc");
        box->flush();

        QTest::keyClick(box, Qt::Key_End);
        const int endOfAbc = caretX(box);
        QTest::keyClicks(box, "WWW");
        const int endOfWider = caretX(box);
        QVERIFY2(endOfWider > endOfAbc, qPrintable(QStringLiteral("%1 %2").arg(endOfWider).arg(endOfAbc)));
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->cursorPosition(), 3);
        QCOMPARE(caretX(box), endOfAbc);

        // Text in front of line 1 moves where its characters are.
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(box, "XY");
        const int lineHeight = box->fontMetrics().lineSpacing();
        QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(250, lineHeight + lineHeight / 2));
        QCOMPARE(box->cursorPosition(), box->document().size());
        QCOMPARE(box->selectedText(), QByteArray());

        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_End);
        const int before = caretX(box);
        QFont larger = box->font();
        larger.setPointSizeF(larger.pointSizeF() * 2);
        box->setFont(larger);
        QVERIFY(caretX(box) > before);
    }
};

QTEST_MAIN(TestPreviewLayouts)
#include "test_preview_layouts.moc"
