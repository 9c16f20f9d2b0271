/*
 * Tests for the preview: how LineLayouts lays out lines of a PreviewDocument and keeps them, and
 * how PreviewBox draws, scrolls, edits and colours that text. LineLayouts hands out LaidLine
 * objects by line number and keeps them until it is cleared or runs past its capacity, so a test
 * edits the document and then calls clear before asking again. A long line is cut into LaidChunk
 * runs that are laid out only when an offset inside them is asked about. The box tests fill the
 * box through its sink, call flush, and then drive it with keys, mouse clicks and renders into a
 * QImage.
 */
#include "preview/widget/preview_box.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <cmath>

namespace {
// Horizontal position of the caret rectangle the box reports to input methods; the tests only
// compare these values with each other.
int caretX(PreviewBox* box)
{
    return static_cast<QWidget*>(box)->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
}

// Text of the run holding the line's first offset; for the short lines it is used on, that run is
// the whole line.
QString textOf(const LaidLine& line)
{
    return line.chunkAt(line.start()).layout->text();
}

// The colour in a band of the view that stands out most from the base.
QColor strongestIn(const QImage& image, int left, int right, const QColor& base)
{
    // Starts at base with a distance of 0, so a band where no pixel differs from base, or one that
    // is empty after clamping, returns base; the strict comparison keeps the first pixel found at
    // the highest distance.
    QColor strongest = base;
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        // The band is clamped to the image, so callers may pass edges that lie outside it.
        for (int x = std::max(0, left); x < std::min(right, image.width()); ++x) {
            const QColor colour = image.pixelColor(x, y);
            const int distance = std::abs(colour.red() - base.red()) + std::abs(colour.green() - base.green())
                + std::abs(colour.blue() - base.blue());
            if (distance > most) {
                most = distance;
                strongest = colour;
            }
        }
    }
    return strongest;
}

// Sum of the absolute channel differences, from 0 to 765; for example, white against black gives
// 255 * 3 = 765.
int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// One line of 16 MiB: characters of one, two, three and four bytes, tabs and references.
QByteArray longValue()
{
    const QByteArray pattern = "abc\tde\xC3\xA9 \xE2\x82\xAC&amp;\xF0\x9F\x98\x80 xyz ";
    QByteArray value;
    // The pattern is appended whole until the value reaches 16 MiB, so the value can overshoot by
    // up to one pattern; reserving that extra room means appending never has to grow the buffer.
    value.reserve(16 * 1024 * 1024 + pattern.size());
    while (value.size() < 16 * 1024 * 1024)
        value += pattern;
    return value;
}
}

class TestPreviewLayouts : public QObject {
    Q_OBJECT
private slots:
    // The second half edits the document, so the cache has to be cleared before the new line
    // numbers and offsets show.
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

        // Inserting "zero\r\n" shifts every line down by one and every offset by 6.
        document.replace(0, 0, "zero\r\n");
        layouts.clear();
        QCOMPARE(textOf(layouts.line(1, font)), QStringLiteral("one"));
        QCOMPARE(layouts.line(1, font).start(), 6);
        // Character 3 of "one" is the position just past its end: 6 + 3 = 9.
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
        // The sink collects text and flush moves it into the box's document, so nothing shows
        // until flush is called.
        box->sink().clear();
        box->sink().append("abc\r\nabc");
        box->flush();

        QTest::keyClick(box, Qt::Key_End);
        const int endOfAbc = caretX(box);
        QTest::keyClicks(box, "WWW");
        const int endOfWider = caretX(box);
        QVERIFY2(endOfWider > endOfAbc, qPrintable(QStringLiteral("%1 %2").arg(endOfWider).arg(endOfAbc)));
        // One undo removes all three typed letters at once, which puts the caret back at offset 3
        // and back at the same x.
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

    // A long line is cut into runs placed by their characters' advances;
    // only the runs asked about are laid out, and each is as wide as the
    // room it was given.
    void aLongLineIsLaidOutOnlyWhereAsked()
    {
        QWidget device;
        PreviewDocument document;
        document.append("<v>");
        const QByteArray value = longValue();
        document.append(value);
        document.append("</v>\r\nnext");
        // Inserts two bytes at offset 5, inside the value just after "<v>ab", so the line is made
        // of more than one stored piece.
        document.replace(5, 0, "\xC3\xA9");  // a piece of its own inside the line
        LineLayouts layouts(document, &device);
        const LaidLine& line = layouts.line(0, device.font());
        QCOMPARE(line.start(), 0);
        // The end is value.size() + 9: 3 bytes of "<v>", 4 of "</v>", and the 2 inserted bytes.
        QCOMPARE(line.end(), value.size() + 9);
        QVERIFY(line.chunkCount() >= size_t(value.size() / LineLayouts::chunkBytes));
        // Asking for the line lays out no characters; runs are laid out only when an offset inside
        // them is queried.
        QCOMPARE(line.charactersLaidOut(), 0);

        // Samples the line's start, the inserted piece, a third, just past the middle, and just
        // before the end.
        for (qint64 offset : {qint64(0), qint64(5), line.end() / 3, line.end() / 2 + 1, line.end() - 4}) {
            const LaidChunk& run = line.chunkAt(offset);
            const qint64 start = run.start;
            const qreal runWidth = run.text().naturalTextWidth();
            // The last entry of byteOf maps to the run's end offset, so xOf(next) minus xOf(start)
            // must match the run's natural width to within a pixel.
            const qint64 next = run.offsetOf(int(run.byteOf.size()) - 1);
            QVERIFY2(std::abs(line.xOf(next) - line.xOf(start) - runWidth) < 1.0, qPrintable(QString::number(offset)));
            // An offset in the middle of a run must map to an x and back to the same offset.
            const qint64 at = run.offsetOf(int(run.byteOf.size()) / 2);
            QCOMPARE(line.offsetAt(line.xOf(at)), at);
        }
        // The five lookups may lay out a few neighbouring runs as well; eight runs is the bound
        // allowed, still a tiny share of the 16 MiB line.
        QVERIFY(line.charactersLaidOut() <= 8 * (LineLayouts::chunkBytes + 4));
        QVERIFY(line.width() >= line.xOf(line.end()) - 1);
        // An x beyond the line's width maps to the line's end offset.
        QCOMPARE(line.offsetAt(line.width() + 100), line.end());
    }

    // The same line in the box: shown, scrolled to its middle, edited at its
    // end and selected whole.
    void aLongLineInTheBoxIsShownScrolledAndEdited()
    {
        QWidget window;
        PreviewBox* box = new PreviewBox(&window);
        window.resize(376, 137);
        box->resize(376, 137);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setFocus();
        const QByteArray value = longValue();
        box->sink().clear();
        box->sink().append("<v>" + value + "</v>\r\n<w/>");
        box->flush();
        QApplication::processEvents();  // painted: the line's width is known

        QScrollBar* across = box->horizontalScrollBar();
        // The 16 MiB line is far wider than the view, so the scroll range runs past a million
        // pixels.
        QVERIFY(across->maximum() > 1'000'000);
        across->setValue(across->maximum() / 2);
        QImage image(box->viewport()->size(), QImage::Format_ARGB32);
        box->viewport()->render(&image);
        const QColor base = box->palette().color(QPalette::Base);
        // A pixel far from the base colour in the middle of the line means glyphs were drawn
        // there, not an empty view.
        QVERIFY(distance(strongestIn(image, 0, image.width(), base), base) > 200);  // text drawn there

        QTest::keyClick(box, Qt::Key_End);
        QCOMPARE(box->cursorPosition(), value.size() + 7);
        QVERIFY(across->value() > across->maximum() - box->viewport()->width());
        // Types Z at the end, steps back over it, and selects to the line's start, so the
        // selection is the line without the Z.
        QTest::keyClicks(box, "Z");
        QTest::keyClick(box, Qt::Key_Left);
        QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(box->selectedText(), "<v>" + value + "</v>");
        // Selecting back to the start scrolls the view back to its left edge.
        QCOMPARE(across->value(), 0);
        QTest::keyClick(box, Qt::Key_Delete);
        // Deleting the selection leaves only the Z before the line break.
        QCOMPARE(box->document().toUtf8(), QByteArray("Z\r\n<w/>"));
    }

    void aTagIsDrawnInAnotherColourThanAValue()
    {
        QWidget window;
        PreviewBox* box = new PreviewBox(&window);
        QFont large = box->font();
        // A 28-point font makes the tag and the value bands wide enough to sample apart.
        large.setPointSize(28);
        box->setFont(large);
        window.resize(600, 120);
        box->resize(600, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->sink().clear();
        box->sink().append("<row>vvvvv</row>");
        box->flush();
        const QFontMetrics metrics(large);
        // Each band stays 2 pixels inside its edges, and the tag band starts at 8, so antialiased
        // pixels at the borders are not counted.
        const int tagEnd = 3 + metrics.horizontalAdvance("<row>");
        const int valueEnd = tagEnd + metrics.horizontalAdvance("vvvvv");
        const QColor base = box->palette().color(QPalette::Base);
        const auto tagAndValue = [&] {
            QImage image(box->viewport()->size(), QImage::Format_ARGB32);
            box->viewport()->render(&image);
            return std::pair(strongestIn(image, 8, tagEnd - 2, base), strongestIn(image, tagEnd + 2, valueEnd - 2, base));
        };
        // Colouring is on by default; turning it off must leave the tag and the value in nearly
        // the same colour.
        QVERIFY(box->isXmlColoured());
        const auto [tag, value] = tagAndValue();
        QVERIFY2(distance(tag, value) > 60, qPrintable(tag.name() + " " + value.name()));
        box->setXmlColoured(false);
        const auto [plainTag, plainValue] = tagAndValue();
        QVERIFY2(distance(plainTag, plainValue) < 30, qPrintable(plainTag.name() + " " + plainValue.name()));
    }

    // The colours read well on light and dark palettes, even when the
    // palette's own link colour does not.
    void theColoursReadWellOnAnyBase()
    {
        // Each palette's link colour is chosen to be hard to read on its own base, so the XML
        // colours cannot simply copy it.
        QPalette light;
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::Text, Qt::black);
        light.setColor(QPalette::Link, QColor(255, 255, 120));  // pale yellow: unreadable on white
        light.setColor(QPalette::Highlight, QColor(200, 220, 255));
        QPalette dark = light;
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Link, QColor(0, 0, 160));  // dark blue: unreadable on near black
        dark.setColor(QPalette::Highlight, QColor(20, 40, 90));
        for (const QPalette& palette : {light, dark}) {
            const XmlColours colours = XmlColours::from(palette);
            for (const QColor& colour : {colours.bracket, colours.name, colours.entity})
                QVERIFY2(contrastRatio(colour, palette.color(QPalette::Base)) >= 4.5, qPrintable(colour.name()));
            // Names must also look different from plain text.
            QVERIFY(colours.name != palette.color(QPalette::Text));
        }
    }
};

QTEST_MAIN(TestPreviewLayouts)
#include "test_preview_layouts.moc"
