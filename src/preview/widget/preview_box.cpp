#include "preview/widget/preview_box.h"

#include "preview/copied_text.h"
#include "preview/widget/preview_box_accessible.h"
#include "shell/fonts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>

namespace {
// Large enough that adding to the box is rare, small enough to show progress.
constexpr qsizetype flushSize = 4 * 1024 * 1024;
}

class PreviewBox::Sink : public XmlSink {
public:
    explicit Sink(PreviewBox& box) : box_(box) {}
    void clear() override { box_.clearAll(); }
    void append(QByteArrayView utf8) override
    {
        box_.accessibleNotes_->gather([&] { box_.gathered_.append(utf8); });
        // Only the root end tag, the last piece of a conversion, lacks a line end.
        box_.gathered(!utf8.endsWith('\n'));
    }
    void appendRow(QByteArrayView before, const RowOrigin& origin) override
    {
        box_.accessibleNotes_->gather([&] { box_.gathered_.appendRow(before, origin); });
        box_.gathered(false);
    }

private:
    PreviewBox& box_;
};

PreviewBox::PreviewBox(QWidget* parent) : QAbstractScrollArea(parent), sink_(std::make_unique<Sink>(*this))
{
    setFont(arialBold(9.75));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    horizontalScrollBar()->setSingleStep(20);
    setXmlColoured(true);
    updateScrollBars();
    accessibleNotes_ = std::make_unique<AccessibleNotes>(*this);
}

PreviewBox::~PreviewBox()
{
    if (primary_)
        primary_->freeze();  // the clipboard may outlive the text
}

QString PreviewBox::previewText()
{
    flush();
    return QString::fromUtf8(document_.toUtf8());
}

XmlSink& PreviewBox::sink()
{
    return *sink_;
}

void PreviewBox::clearAll()
{
    // The caret first, so that the emptying is told together with the text that follows it.
    cursor_.moveTo(0, false);
    announceCaret();
    accessibleNotes_->gather([this] { gathered_.clear(); });
    gathered_.takeGrown();
    linesShown_ = 1;
    layouts_.clear();
    wantedX_ = -1;
    widest_ = 0;
    updateScrollBars();
    viewport()->update();
    emit contentChanged(false);
}

void PreviewBox::gathered(bool ended)
{
    if (ended || gathered_.gathered() >= flushSize) {
        flush();
        if (ended)
            accessibleNotes_->ended();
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
    accessibleNotes_->gather([this] { gathered_.push(); });
    if (!gathered_.takeGrown())
        return;
    layouts_.clear();  // the last line may have grown
    updateScrollBars();
    // Appended lines below the view need no painting; the scroll bar shows them.
    if (linesShown_ <= firstVisibleLine() + visibleLines() + 1)
        viewport()->update();
    linesShown_ = document_.lineCount();
    emit contentChanged(!document_.isEmpty());
}

void PreviewBox::edit(const std::function<bool()>& command)
{
    flush();
    if (!command())
        return;
    layouts_.clear();
    linesShown_ = document_.lineCount();
    announceCaret();
    wantedX_ = -1;
    updateScrollBars();
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    emit contentChanged(!document_.isEmpty());
}

// The clipboard gets a promise of the text: its pieces, read when pasted.
void PreviewBox::copy() const
{
    if (!selection_.isEmpty()) {
        const qint64 start = selection_.start();
        QGuiApplication::clipboard()->setMimeData(new CopiedText(document_.snapshot(start, selection_.end() - start)));
    }
}

void PreviewBox::cut()
{
    edit([this] {
        TextSnapshot taken = cursor_.cut();
        if (taken.isEmpty())
            return false;
        QGuiApplication::clipboard()->setMimeData(new CopiedText(std::move(taken)));
        return true;
    });
}

void PreviewBox::paste()
{
    edit([this] { return cursor_.paste(QGuiApplication::clipboard()->mimeData()); });
}

void PreviewBox::pasteAt(qint64 offset, const QMimeData* data)
{
    edit([&] { return cursor_.pasteAt(offset, data); });
}

void PreviewBox::moveCaret(qint64 offset, bool keepAnchor)
{
    flush();
    cursor_.moveTo(offset, keepAnchor);
    announceCaret();
    wantedX_ = -1;
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
}
