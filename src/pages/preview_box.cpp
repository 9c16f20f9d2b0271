/*
 * Implements PreviewBox, a scroll area that shows and edits a UTF-8 PreviewDocument, with caret
 * and anchor byte offsets marking the selection. Conversion output arrives through the nested
 * Sink: clear empties everything, and append gathers bytes in pending_. flush moves pending_ into
 * the document either at once or from a single queued call, so many small appends cost one update.
 * Edits, caret moves, undo and text reads flush first, so their offsets refer to the whole text.
 * Key presses go to moveByKey and then to editByKey, and contentChanged reports whether the box
 * holds text.
 */
#include "pages/preview_box.h"

#include "shell/fonts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace {
// Large enough that adding to the box is rare, small enough to show progress.
constexpr qsizetype flushSize = 4 * 1024 * 1024;

bool isWordByte(char byte)
{
    // Bytes from 0x80 up count as word bytes, so every byte of a multi-byte UTF-8 character stays
    // inside a word, alongside ASCII letters, digits and the underscore.
    const auto c = uchar(byte);
    return c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')
        || (c >= 'A' && c <= 'Z');
}

// A typed text that goes into the document as it is: no control characters.
bool isPrintable(const QString& text)
{
    // An empty text, as keys like Shift give, is not printable, and neither is any text holding a
    // control character or DEL.
    return !text.isEmpty()
        && std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Line breaks of pasted text become CR LF, like those the conversion writes.
QByteArray withCrLf(const QString& text)
{
    QString normal = text;
    // CR LF is turned to LF first so it does not become two breaks: "a\r\nb\rc" becomes "a\nb\nc"
    // after the first two replacements and "a\r\nb\r\nc" after the third.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normal.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return normal.toUtf8();
}
}

class PreviewBox::Sink : public XmlSink {
public:
    explicit Sink(PreviewBox& box) : box_(box) {}
    void clear() override { box_.clearAll(); }
    void append(QByteArrayView utf8) override { box_.gather(utf8); }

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
    updateScrollBars();
}

PreviewBox::~PreviewBox() = default;

const PreviewDocument& PreviewBox::document() const
{
    return document_;
}

QString PreviewBox::previewText()
{
    flush();
    return QString::fromUtf8(document_.toUtf8());
}

QByteArray PreviewBox::selectedText() const
{
    return document_.mid(std::min(caret_, anchor_), std::abs(caret_ - anchor_));
}

XmlSink& PreviewBox::sink()
{
    return *sink_;
}

void PreviewBox::clearAll()
{
    // Pending output is dropped too, so nothing from an earlier conversion is flushed into the new
    // one.
    pending_.resize(0);
    document_.clear();
    caret_ = anchor_ = 0;
    wantedX_ = -1;
    widest_ = 0;
    updateScrollBars();
    viewport()->update();
    emit contentChanged(false);
}

void PreviewBox::gather(QByteArrayView utf8)
{
    // The first gather reserves 5 MiB, a quarter above the flush size, so filling up to the flush
    // size and one more piece needs no regrowth.
    if (pending_.capacity() < flushSize)
        pending_.reserve(flushSize + flushSize / 4);
    pending_.append(utf8);
    // Only the root end tag, the last piece of a conversion, lacks a line end.
    if (!utf8.endsWith('\n') || pending_.size() >= flushSize) {
        flush();
        return;
    }
    // Only one queued flush is posted at a time; appends made before it runs join the same flush,
    // which runs when events are next processed.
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
    // With nothing pending no signal is sent, so contentChanged(true) follows only bytes actually
    // added.
    if (pending_.isEmpty())
        return;
    const qint64 linesBefore = document_.lineCount();
    document_.append(pending_);
    pending_.resize(0);
    updateScrollBars();
    // Appended lines below the view need no painting; the scroll bar shows them.
    if (linesBefore <= firstVisibleLine() + visibleLines() + 1)
        viewport()->update();
    emit contentChanged(true);
}

// ---- Editing

void PreviewBox::edit(qint64 offset, qint64 length, QByteArrayView utf8, PreviewDocument::Kind kind)
{
    // Flushing first means offset and length refer to the text with all pending output already in
    // place.
    flush();
    document_.replace(offset, length, utf8, kind);
    // The caret lands just past the inserted bytes; for a deletion that is the start of the
    // removed range.
    changed(offset + utf8.size());
}

void PreviewBox::changed(qint64 caret)
{
    caret_ = anchor_ = document_.validPosition(caret);
    wantedX_ = -1;
    updateScrollBars();
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    emit contentChanged(!document_.isEmpty());
}

void PreviewBox::typeText(QByteArrayView utf8, PreviewDocument::Kind kind)
{
    // The selection, or an empty range at the caret, is replaced by the typed bytes.
    edit(std::min(caret_, anchor_), std::abs(caret_ - anchor_), utf8, kind);
}

void PreviewBox::erase(bool backwards)
{
    if (caret_ != anchor_) {
        // With a selection, Backspace and Delete both remove just the selection.
        typeText({}, PreviewDocument::Kind::Other);
        return;
    }
    const qint64 other = backwards ? document_.previousPosition(caret_) : document_.nextPosition(caret_);
    // At the start or end of the document the neighbour equals the caret and nothing is erased.
    if (other != caret_)
        edit(std::min(caret_, other), std::abs(caret_ - other), {}, PreviewDocument::Kind::Erasing);
}

void PreviewBox::copy() const
{
    if (caret_ != anchor_)
        QGuiApplication::clipboard()->setText(QString::fromUtf8(selectedText()));
}

void PreviewBox::cut()
{
    if (caret_ == anchor_)
        return;
    copy();
    typeText({}, PreviewDocument::Kind::Other);
}

void PreviewBox::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        typeText(withCrLf(text), PreviewDocument::Kind::Other);
}

void PreviewBox::undoOrRedo(bool undo)
{
    flush();
    // With nothing to undo or redo, caret and view stay as they are; otherwise the document gives
    // back the caret position to use.
    if (undo ? !document_.canUndo() : !document_.canRedo())
        return;
    changed(undo ? document_.undo() : document_.redo());
}

void PreviewBox::moveCaret(qint64 offset, bool keepAnchor)
{
    flush();
    caret_ = document_.validPosition(offset);
    if (!keepAnchor)
        anchor_ = caret_;
    wantedX_ = -1;
    document_.endTyping();
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
}

qint64 PreviewBox::wordStart(qint64 offset) const
{
    const qint64 lineStart = document_.lineStart(document_.lineOf(offset));
    // The walk stops at the line's start, so a word never reaches into the line above.
    while (offset > lineStart && isWordByte(document_.at(offset - 1)))
        --offset;
    return offset;
}

qint64 PreviewBox::wordEnd(qint64 offset) const
{
    const qint64 lineEnd = document_.lineEnd(document_.lineOf(offset));
    while (offset < lineEnd && isWordByte(document_.at(offset)))
        ++offset;
    return offset;
}

void PreviewBox::selectWordAt(qint64 offset)
{
    qint64 start = wordStart(offset);
    qint64 end = wordEnd(offset);
    if (start == end)  // not on a word: the character under the pointer
        end = document_.nextPosition(start);
    moveCaret(start, false);
    moveCaret(end, true);
}

bool PreviewBox::moveByKey(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        // Setting the anchor first and then keeping it makes the selection run from 0 to the end.
        anchor_ = 0;
        moveCaret(document_.size(), true);
        return true;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Alt or Meta with any key is not handled here and passes on to editByKey.
    if (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    const qint64 line = document_.lineOf(caret_);
    const qint64 from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);

    int lines = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        // Plain Left with a selection collapses it to its start without moving further.
        if (!shift && caret_ != anchor_ && !control)
            moveCaret(from, false);
        else if (control) {  // to the start of the word before
            qint64 at = caret_;
            // Example: in "ab, cd" with the caret at 6, 'd' is a word byte so nothing is skipped
            // and wordStart gives 4; from 4 it skips ", " back to 2 and wordStart gives 0.
            while (at > 0 && !isWordByte(document_.at(at - 1)))
                at = document_.previousPosition(at);
            moveCaret(wordStart(at), shift);
        } else
            moveCaret(document_.previousPosition(caret_), shift);
        return true;
    case Qt::Key_Right:
        if (!shift && caret_ != anchor_ && !control)
            moveCaret(to, false);
        else if (control) {  // past the word ahead to the next one
            // Example: in "ab, cd" from offset 0, wordEnd gives 2 and the loop skips ", " to 4,
            // the start of "cd".
            qint64 at = wordEnd(caret_);
            while (at < document_.size() && !isWordByte(document_.at(at)))
                at = document_.nextPosition(at);
            moveCaret(at, shift);
        } else
            moveCaret(document_.nextPosition(caret_), shift);
        return true;
    case Qt::Key_Home:
        moveCaret(control ? 0 : document_.lineStart(line), shift);
        return true;
    case Qt::Key_End:
        moveCaret(control ? document_.size() : document_.lineEnd(line), shift);
        return true;
    case Qt::Key_Up:
        lines = -1;
        break;
    case Qt::Key_Down:
        lines = 1;
        break;
    case Qt::Key_PageUp:
        lines = -visibleLines();
        break;
    case Qt::Key_PageDown:
        lines = visibleLines();
        break;
    default:
        return false;
    }
    // Up and down keep to the column the caret had when they began.
    const qreal x = wantedX_ >= 0 ? wantedX_ : caretX();
    const qint64 target = std::clamp<qint64>(line + lines, 0, document_.lineCount() - 1);
    if (std::abs(lines) > 1) {  // a page: the view moves along with the caret
        QScrollBar* bar = verticalScrollBar();
        // The scroll bar moves by the same count as the caret's lines, kept within its range.
        bar->setValue(int(std::clamp<qint64>(bar->value() + lines, bar->minimum(), bar->maximum())));
    }
    moveCaret(offsetInLine(target, x), shift);
    // Set after moveCaret, which resets wantedX_ to -1, so a run of Up or Down presses keeps the
    // first column.
    wantedX_ = x;
    return true;
}

bool PreviewBox::editByKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (event->matches(QKeySequence::Copy) || (key == Qt::Key_Insert && modifiers == Qt::ControlModifier)) {
        copy();
    } else if (event->matches(QKeySequence::Cut) || (key == Qt::Key_Delete && modifiers == Qt::ShiftModifier)) {
        cut();
    } else if (event->matches(QKeySequence::Paste) || (key == Qt::Key_Insert && modifiers == Qt::ShiftModifier)) {
        paste();
    } else if (event->matches(QKeySequence::Undo)) {
        undoOrRedo(true);
    } else if (event->matches(QKeySequence::Redo)) {
        undoOrRedo(false);
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(modifiers & ~Qt::ShiftModifier)) {
        typeText("\r\n");
    } else if (key == Qt::Key_Tab && modifiers == Qt::ControlModifier) {
        typeText("\t");
    } else if (key == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier)) {
        erase(true);
    } else if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        erase(false);
    } else if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
               && isPrintable(event->text())) {
        typeText(event->text().toUtf8());
    } else {
        return false;
    }
    return true;
}

// ---- Events

bool PreviewBox::event(QEvent* event)
{
    // The keys the box acts on are not shortcuts of the window around it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        for (QKeySequence::StandardKey standard : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                                                   QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll}) {
            if (key->matches(standard)) {
                event->accept();
                return true;
            }
        }
        // Plain printable keys and the listed editing keys are claimed as well, so a window
        // shortcut on one of them cannot take it from the box; Home and End are claimed with any
        // modifiers.
        if ((plain && isPrintable(key->text())) || key->key() == Qt::Key_Home || key->key() == Qt::Key_End
            || key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete
            || (key->key() == Qt::Key_Tab && modifiers == Qt::ControlModifier)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void PreviewBox::keyPressEvent(QKeyEvent* event)
{
    // A key that neither handler takes is ignored, which lets Qt pass it on to the parent widget.
    if (moveByKey(event) || editByKey(event))
        event->accept();
    else
        event->ignore();
}

void PreviewBox::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text goes into the document; a composition still in progress is not inserted.
    if (!event->commitString().isEmpty())
        typeText(event->commitString().toUtf8());
    event->accept();
}

QVariant PreviewBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // The caret rectangle is in viewport coordinates; adding the viewport's position gives
        // coordinates in the box itself, where input methods place their windows.
        return caretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
