#include "preview/xml_highlight.h"

#include <QTest>

namespace {
// One mark per byte: b for a bracket, n for a name, e for a reference, . for the rest.
QByteArray marks(QByteArrayView line)
{
    QByteArray marked(line.size(), '.');
    for (const XmlSpan& span : xmlSpans(line)) {
        const char mark = span.part == XmlPart::Bracket ? 'b' : span.part == XmlPart::Name ? 'n' : 'e';
        for (int at = span.start; at < span.start + span.length; ++at) {
            if (marked[at] != '.')
                return "overlap at " + QByteArray::number(at);
            marked[at] = mark;
        }
    }
    return marked;
}
}

class TestXmlHighlight : public QObject {
    Q_OBJECT
private slots:
    void tagsNamesAndReferences()
    {
        QCOMPARE(marks("  <note>Tom &amp; Jerry</note>"),
                 QByteArray("..bnnnnb....eeeee......bbnnnnb"));
        QCOMPARE(marks("<?xml version=\"1.0\"?><a/>"), QByteArray("bbnnn..............bbbnbb"));
        QCOMPARE(marks("<a t=\"&lt;&#60;&#x3C;\">"), QByteArray("bn....eeeeeeeeeeeeeee.b"));
        // '>' in a quoted value ends no tag; a lone '&' or an unended reference is text.
        QCOMPARE(marks("<a t='>'>& &amp &x;</a>"), QByteArray("bn......b.......eeebbnb"));
        QCOMPARE(marks("\xC3\xA9<\xC3\xA9t\xC3\xA9>"), QByteArray("..bnnnnnb"));
        // A tag cut at the end of a line, and the end of one at the start of the next.
        QCOMPARE(marks("value</no"), QByteArray(".....bbnn"));
        QCOMPARE(marks("te>x"), QByteArray("...."));
        QCOMPARE(marks(""), QByteArray());
    }
};

QTEST_APPLESS_MAIN(TestXmlHighlight)
#include "test_xml_highlight.moc"
