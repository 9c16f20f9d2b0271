// The find bar's place under the text, and the keys that open and drive it.
#include "preview/widget/preview_box.h"

#include "preview/widget/preview_box_find_bar.h"

#include <QKeyEvent>

#include <algorithm>

namespace {
// A selection this short and on one line is what the user wants to find.
constexpr qint64 longestFindText = 256;
}

void PreviewBox::select(qint64 start, qint64 end)
{
    flush();
    cursor_.moveTo(start, false);
    moveCaret(end, true);
}

PreviewFindBar* PreviewBox::findBar()
{
    if (!findBar_) {
        findBar_ = new PreviewFindBar(*this);
        connect(findBar_, &PreviewFindBar::shownOrHidden, this, &PreviewBox::placeFindBar);
    }
    return findBar_;
}

// The bar takes a strip of the view's own area, below the text. The text
// keeps whole lines only, so that none shows half behind the bar: the strip
// also takes what is left under the last whole line.
void PreviewBox::placeFindBar()
{
    int strip = 0;
    if (findBar_ && findBar_->isVisibleTo(this)) {
        const int area = viewport()->height() + viewportMargins().bottom();
        const int lines = std::max(1, (area - findBar_->sizeHint().height()) / lineHeight());
        strip = std::max(0, area - lines * lineHeight());
    }
    if (strip != viewportMargins().bottom())
        setViewportMargins(0, 0, 0, strip);
    if (strip > 0) {
        const QRect text = viewport()->geometry();
        findBar_->setGeometry(text.left(), text.bottom() + 1, text.width(), strip);
    }
}

bool PreviewBox::findByKey(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Find)) {
        const QByteArray selected = selection_.end() - selection_.start() <= longestFindText ? selectedText() : "";
        findBar()->open(selected.contains('\n') ? QString() : QString::fromUtf8(selected));
    } else if (event->matches(QKeySequence::FindNext) || event->matches(QKeySequence::FindPrevious)) {
        if (findBar()->text().isEmpty())
            findBar()->open({});
        else
            findBar()->find(event->matches(QKeySequence::FindPrevious));
    } else if (event->key() == Qt::Key_Escape && findBar_ && findBar_->isVisibleTo(this)) {
        findBar_->close();
    } else {
        return false;
    }
    return true;
}
