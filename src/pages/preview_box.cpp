#include "pages/preview_box.h"

#include "shell/fonts.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace {
// Large enough that adding to the box is rare, small enough to show progress.
constexpr qsizetype flushSize = 4 * 1024 * 1024;
constexpr qsizetype minimumRoom = 1024 * 1024;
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
    // The preview is never coloured: a document without style bytes needs
    // half the memory and half the copying as it grows.
    const auto document = reinterpret_cast<void*>(
        SendScintilla(SCI_CREATEDOCUMENT, 0UL, long(SC_DOCUMENTOPTION_STYLES_NONE)));
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);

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
    // Only the notifications sent before a change: the library answers the
    // ones sent after it by counting every character in front of the change,
    // so a keystroke near the end of a long preview would cost its whole text.
    SendScintilla(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char*, int length, int, int, int, int, int, int) {
                aboutToChange(type, length);
            });
}

PreviewBox::~PreviewBox() = default;

QByteArray PreviewBox::utf8Text()
{
    flush();
    const auto* data = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QByteArray::fromRawData(data, length());
}

QString PreviewBox::previewText()
{
    return QString::fromUtf8(utf8Text());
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

void PreviewBox::aboutToChange(int type, int length)
{
    emit contentChanged((type & SC_MOD_BEFOREINSERT) != 0 || this->length() > length);
}

// The document would grow by a sixth of its size at a time, copying all of
// it each time; doubling halves the time a long conversion takes.
void PreviewBox::reserve(qsizetype more)
{
    const qsizetype needed = qsizetype(length()) + more;
    if (needed <= room_)
        return;
    room_ = std::max(2 * needed, minimumRoom);
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(room_));
}

void PreviewBox::flush()
{
    if (pending_.isEmpty())
        return;
    reserve(pending_.size());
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
