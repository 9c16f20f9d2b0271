#include "pages/preview_box.h"

#include "shell/fonts.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace {
// Large enough that adding to the box is rare, small enough to show progress.
constexpr qsizetype flushSize = 4 * 1024 * 1024;
}

class PreviewBox::Sink : public XmlSink {
public:
    explicit Sink(PreviewBox& box) : box_(box) {}
    void clear() override { box_.clearAll(); }
    void append(QStringView text) override { box_.gather(text); }

private:
    PreviewBox& box_;
};

PreviewBox::PreviewBox(QWidget* parent) : QsciScintilla(parent), sink_(std::make_unique<Sink>(*this))
{
    setUtf8(true);
    setEolMode(EolWindows);
    setWrapMode(WrapNone);
    setFont(arialBold(9.75));
    setMarginWidth(0, 0);
    setMarginWidth(1, 0);
    setMarginWidth(2, 0);
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    SendScintilla(SCI_USEPOPUP, SC_POPUP_NEVER);
}

PreviewBox::~PreviewBox() = default;

QString PreviewBox::previewText()
{
    flush();
    return text();
}

XmlSink& PreviewBox::sink()
{
    return *sink_;
}

template <class Change>
void PreviewBox::withoutUndo(Change&& change)
{
    SendScintilla(SCI_SETUNDOCOLLECTION, 0);
    change();
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

void PreviewBox::clearAll()
{
    pending_.resize(0);
    withoutUndo([this] { SendScintilla(SCI_CLEARALL); });
}

void PreviewBox::gather(QStringView text)
{
    pending_ += text.toUtf8();
    // Only the root end tag, the last piece of a conversion, lacks a line end.
    if (!text.endsWith(u'\n') || pending_.size() >= flushSize) {
        flush();
        return;
    }
    if (!flushPosted_) {
        flushPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                flushPosted_ = false;
                flush();
            },
            Qt::QueuedConnection);
    }
}

void PreviewBox::flush()
{
    if (pending_.isEmpty())
        return;
    withoutUndo([this] {
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(pending_.size()),
                      pending_.constData());
    });
    pending_.resize(0);
}

void PreviewBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        setFocus(Qt::MouseFocusReason);
    QsciScintilla::mousePressEvent(event);
}

void PreviewBox::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}
