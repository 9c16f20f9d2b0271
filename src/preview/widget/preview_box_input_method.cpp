// Input methods: the text being composed is drawn over the caret with the
// input method's formats until it is committed into the document, and the
// input method is told where the caret is and what text is around it.
#include "preview/widget/preview_box.h"

#include "base/utf8.h"

#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// How far the surrounding text reaches from the caret into a long line, and
// the largest selection handed over: questions asked on every caret move.
constexpr qint64 surroundingReach = 1024;  // bytes each side
constexpr qint64 largestSelectionTold = 64 * 1024;
}

qint64 PreviewBox::surroundingStart() const
{
    const qint64 caret = selection_.caret();
    const qint64 start = document_.lineStart(document_.lineOf(caret));
    return caret - start > surroundingReach ? document_.validPosition(caret - surroundingReach) : start;
}

void PreviewBox::inputMethodEvent(QInputMethodEvent* event)
{
    flush();
    const qint64 base = surroundingStart();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        qint64 from = selection_.start(), to = selection_.end();
        if (event->replacementStart() != 0 || event->replacementLength() != 0) {
            // Relative to the caret, in UTF-16 units.
            const qint64 caret = document_.utf16Of(selection_.caret()) + event->replacementStart();
            from = document_.offsetOfUtf16(caret);
            to = std::max(from, document_.offsetOfUtf16(caret + event->replacementLength()));
        }
        const QByteArray commit = Utf8::fromUtf16(event->commitString());
        edit([&] {
            cursor_.replace(from, to - from, commit, EditKind::Typing);
            return true;  // the caret moved, also when the text did not change
        });
    }

    preedit_ = event->preeditString();
    preeditCursor_ = int(preedit_.size());
    preeditFormats_.clear();
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
            if (format.isValid())
                preeditFormats_.append({attribute.start, attribute.length, format});
        } else if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCursor_ = std::clamp(attribute.start, 0, int(preedit_.size()));
        } else if (attribute.type == QInputMethodEvent::Selection) {
            // Relative to the surrounding text the input method was given.
            const qint64 start = document_.utf16Of(base) + attribute.start;
            cursor_.moveTo(document_.offsetOfUtf16(start), false);
            moveCaret(document_.offsetOfUtf16(start + attribute.length), true);
        }
    }
    // Composed text shows as composed even when the input method gives no format.
    if (!preedit_.isEmpty() && preeditFormats_.isEmpty()) {
        QTextCharFormat underlined;
        underlined.setFontUnderline(true);
        preeditFormats_.append({0, int(preedit_.size()), underlined});
    }
    if (!preedit_.isEmpty())
        ensureCaretVisible();
    viewport()->update();
    event->accept();
}

void PreviewBox::drawPreedit(QPainter& painter) const
{
    if (preedit_.isEmpty())
        return;
    QTextLayout layout(preedit_, font(), viewport());
    layout.setFormats(preeditFormats_);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QRect caret = caretRect();
    const QPointF at(caret.left() + 1, caret.top());
    // It covers the text after the caret rather than moving it.
    painter.fillRect(QRectF(at, QSizeF(layout.lineAt(0).naturalTextWidth() + 1, lineHeight())),
                     palette().brush(QPalette::Base));
    layout.draw(&painter, at);
    if (hasFocus())
        layout.drawCursor(&painter, at, preeditCursor_, 1);
}

QVariant PreviewBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qint64 caret = selection_.caret();
    const auto unitsBetween = [this](qint64 from, qint64 to) {
        return int(QString::fromUtf8(document_.mid(from, to - from)).size());
    };
    const qint64 start = surroundingStart();
    const qint64 lineEnd = document_.lineEnd(document_.lineOf(caret));
    const qint64 end = lineEnd - caret > surroundingReach ? document_.validPosition(caret + surroundingReach) : lineEnd;
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        const int composed = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(preedit_.left(preeditCursor_))));
        return caretRect().translated(viewport()->pos() + QPoint(composed, 0));
    }
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImSurroundingText:
        return QString::fromUtf8(document_.mid(start, end - start));
    case Qt::ImCursorPosition:
        return unitsBetween(start, caret);
    case Qt::ImAnchorPosition:
        return unitsBetween(start, std::clamp(selection_.anchor(), start, end));
    case Qt::ImTextBeforeCursor:
        return QString::fromUtf8(document_.mid(start, caret - start));
    case Qt::ImTextAfterCursor:
        return QString::fromUtf8(document_.mid(caret, end - caret));
    case Qt::ImCurrentSelection:
        return selection_.end() - selection_.start() <= largestSelectionTold ? QString::fromUtf8(selectedText())
                                                                            : QString();
    case Qt::ImAbsolutePosition:
        return document_.utf16Of(caret);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
