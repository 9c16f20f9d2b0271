#include "preview/widget/preview_box.h"
#include "preview/widget/preview_box_find_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

namespace {
struct Window {
    QWidget window;
    PreviewBox* box = new PreviewBox(&window);

    explicit Window(const QByteArray& text)
    {
        window.resize(376, 200);
        box->resize(376, 200);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window is not active");
        box->setFocus();
        box->sink().clear();
        box->sink().append(text);
        box->flush();
    }
    PreviewFindBar* bar() { return box->findChild<PreviewFindBar*>(); }
    QLineEdit* field() { return bar()->findChild<QLineEdit*>(); }
    QByteArray selected() { return box->selectedText(); }
};

// A million-row preview's shape, small: rows of tags and values.
QByteArray rows(int count)
{
    QByteArray text = "<XML>\r\n";
    for (int n = 0; n < count; ++n)
        text += " <row><v>value " + QByteArray::number(n) + "</v></row>\r\n";
    return text + "</XML>";
}
}

class TestPreviewFind : public QObject {
    Q_OBJECT
private slots:
    void theBarFindsForwardsBackwardsAndSaysWhenNothingMatches()
    {
        Window w(rows(2000) + "\r\n<Value>Caf\xC3\xA9 CAF\xC3\x89</Value>");
        QTest::keyClick(w.box, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w.bar()->isVisible());
        QVERIFY(w.field()->hasFocus());
        // The bar sits below the text, inside the box, and takes none of it
        // over; the text above it shows whole lines only.
        QVERIFY(w.box->viewport()->geometry().bottom() < w.bar()->geometry().top());
        QCOMPARE(w.box->viewport()->height() % w.box->fontMetrics().lineSpacing(), 0);

        // Typing searches at once, each time from where the search began.
        const auto typed = [&w](const char* keys) {
            QTest::keyClicks(w.field(), keys);
            if (!QTest::qWaitFor([&w] { return !w.bar()->isSearching(); }))
                return qint64(-1);
            return w.box->document().lineOf(w.box->selectionStart());
        };
        QCOMPARE(typed("value 19"), 20);
        QCOMPARE(typed("99"), 2000);
        QCOMPARE(typed("\b\b"), 20);
        QCOMPARE(typed("x"), 20);
        QCOMPARE(w.bar()->status(), QStringLiteral("No match"));
        QCOMPARE(typed("\b99"), 2000);
        QCOMPARE(w.bar()->status(), QString());
        QTest::keyClick(w.field(), Qt::Key_Return);
        QTRY_VERIFY(!w.bar()->isSearching());
        QCOMPARE(w.selected(), QByteArray("value 1999"));
        const qint64 line = w.box->document().lineOf(w.box->cursorPosition());
        QCOMPARE(line, 2000);
        const QScrollBar* down = w.box->verticalScrollBar();
        QVERIFY(line >= down->value() && line < down->value() + down->pageStep());
        QVERIFY(w.field()->hasFocus());  // Enter again finds the next one

        // F3 goes on and round to the start, Shift+F3 goes back.
        w.field()->setText(QString::fromUtf8("caf\xC3\xA9"));
        QTest::keyClick(w.field(), Qt::Key_F3);
        QTRY_VERIFY(!w.bar()->isSearching());
        QCOMPARE(w.selected(), QByteArray("Caf\xC3\xA9"));
        const qint64 first = w.box->selectionStart();
        QTest::keyClick(w.field(), Qt::Key_F3);
        QTRY_VERIFY(!w.bar()->isSearching());
        QCOMPARE(w.selected(), QByteArray("CAF\xC3\x89"));
        QTest::keyClick(w.field(), Qt::Key_F3);
        QTRY_VERIFY(!w.bar()->isSearching());
        QCOMPARE(w.box->selectionStart(), first);
        QTest::keyClick(w.field(), Qt::Key_F3, Qt::ShiftModifier);
        QTRY_VERIFY(!w.bar()->isSearching());
        QCOMPARE(w.selected(), QByteArray("CAF\xC3\x89"));

        // Matching case finds only the same letters; nothing found says so in the bar.
        w.bar()->findChild<QCheckBox*>()->setChecked(true);
        w.field()->setText(QString::fromUtf8("Caf\xC3\xA9"));
        QTest::keyClick(w.field(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(!w.bar()->isSearching());
        QCOMPARE(w.selected(), QByteArray("Caf\xC3\xA9"));
        w.field()->setText("VALUE 1");
        QTest::keyClick(w.field(), Qt::Key_Return);
        QTRY_VERIFY(!w.bar()->isSearching());
        QCOMPARE(w.bar()->status(), QStringLiteral("No match"));
        QCOMPARE(w.selected(), QByteArray("Caf\xC3\xA9"));  // the selection stays
        QVERIFY(!QApplication::activeModalWidget());

        // Esc closes the bar and gives the box back the keys; F3 in the box finds on.
        QTest::keyClick(w.field(), Qt::Key_Escape);
        QVERIFY(!w.bar()->isVisible());
        QVERIFY(w.box->hasFocus());
        QVERIFY(w.box->viewport()->geometry().bottom() > w.bar()->geometry().top());
        w.bar()->findChild<QCheckBox*>()->setChecked(false);
        w.field()->setText("value 1");
        QTest::keyClick(w.box, Qt::Key_F3);
        QTRY_VERIFY(!w.bar()->isSearching());
        QCOMPARE(w.selected(), QByteArray("value 1"));
        QCOMPARE(w.box->document().lineOf(w.box->cursorPosition()), 2);
    }

    // Ctrl+F takes a short selection on one line as the text to find.
    void ctrlFOffersTheSelection()
    {
        Window w("one <two>\r\nthree");
        w.box->select(4, 9);
        QTest::keyClick(w.box, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(w.field()->text(), QStringLiteral("<two>"));
        QTest::keyClick(w.field(), Qt::Key_Escape);
        w.box->select(0, 14);
        QTest::keyClick(w.box, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(w.field()->text(), QStringLiteral("<two>"));
        QCOMPARE(w.field()->selectedText(), QStringLiteral("<two>"));
    }
};

QTEST_MAIN(TestPreviewFind)
#include "test_preview_find.moc"
