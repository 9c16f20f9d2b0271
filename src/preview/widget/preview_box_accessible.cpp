// What screen readers get from the preview, and what they are told of.
#include "preview/widget/preview_box_accessible.h"

#include "base/utf8.h"
#include "preview/widget/preview_box.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Text told with a change is at most this long, and beyond it its beginning:
// Qt's bridge sends all it is given over the bus, and a screen reader needs
// no copy of a whole preview that is being replaced.
constexpr qint64 largestToldText = 1024 * 1024;

// Clamps a 64-bit count into 0 through INT_MAX for Qt's int positions: 3000000000 becomes
// 2147483647, and a negative count becomes 0.
int clampedInt(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, INT_MAX));
}

// Installed with QAccessible, this factory is asked for each object that needs an interface; it
// answers only for PreviewBox and returns nullptr for anything else.
QAccessibleInterface* previewFactory(const QString&, QObject* object)
{
    if (auto* box = qobject_cast<PreviewBox*>(object))
        return new PreviewAccessible(box);
    return nullptr;
}

}

// The EditableText role, together with state() and interface_cast(), makes the box read as an
// editable text field.
PreviewAccessible::PreviewAccessible(PreviewBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

PreviewBox* PreviewAccessible::box() const
{
    // The widget is always the PreviewBox given to the constructor, so the static cast holds.
    return static_cast<PreviewBox*>(widget());
}

// Hands out the text interfaces this object also inherits. Casting to each base matters, because
// with multiple inheritance each base sits at its own address within the object.
void* PreviewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State PreviewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

// Byte offset to UTF-16 units, using the document's counts and clamped to int.
int PreviewAccessible::unitsOf(qint64 offset) const
{
    return clampedInt(box()->document_.utf16Of(offset));
}

// The reverse conversion: UTF-16 units to a byte offset.
qint64 PreviewAccessible::offsetOf(int units) const
{
    return box()->document_.offsetOfUtf16(units);
}

// Only index 0 exists, and only while the selection is not empty; otherwise both ends are reported
// as 0.
void PreviewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    const TextSelection& selected = box()->selection_;
    const bool exists = selectionIndex == 0 && !selected.isEmpty();
    *startOffset = exists ? unitsOf(selected.start()) : 0;
    *endOffset = exists ? unitsOf(selected.end()) : 0;
}

int PreviewAccessible::selectionCount() const
{
    return box()->selection_.isEmpty() ? 0 : 1;
}

// The preview has one selection: adding one replaces it.
void PreviewAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void PreviewAccessible::removeSelection(int selectionIndex)
{
    // The caret moves onto itself with its second argument false, as in setCursorPosition(), so
    // only the selection changes.
    if (selectionIndex == 0)
        box()->moveCaret(box()->selection_.caret(), false);
}

void PreviewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    PreviewBox* preview = box();
    // The same steps as PreviewBox::select(): flush, place the cursor at startOffset, then
    // moveCaret() to endOffset with true, so the caret ends at endOffset even when it is the
    // smaller one.
    preview->flush();
    preview->cursor_.moveTo(offsetOf(startOffset), false);
    preview->moveCaret(offsetOf(endOffset), true);
}

int PreviewAccessible::cursorPosition() const
{
    return unitsOf(box()->selection_.caret());
}

void PreviewAccessible::setCursorPosition(int position)
{
    box()->moveCaret(offsetOf(position), false);
}

QString PreviewAccessible::text(int startOffset, int endOffset) const
{
    // Both ends are converted to bytes; the bytes between them are decoded from UTF-8.
    const qint64 start = offsetOf(startOffset);
    return QString::fromUtf8(box()->document_.mid(start, offsetOf(endOffset) - start));
}

int PreviewAccessible::characterCount() const
{
    return clampedInt(box()->document_.utf16Size());
}

// A word is returned only when offset lies before that word's end; otherwise, as for CharBoundary,
// one character is returned. Sentences and paragraphs are answered as lines.
PreviewAccessible::Span PreviewAccessible::spanAt(qint64 offset, QAccessible::TextBoundaryType type) const
{
    const PreviewDocument& document = box()->document_;
    const TextSelection& words = box()->selection_;
    switch (type) {
    case QAccessible::WordBoundary:
        if (words.wordEnd(offset) > offset)
            return {words.wordStart(offset), words.wordEnd(offset)};
        break;
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary: {
        // A line with its break, so that lines follow each other without gaps.
        const qint64 line = document.lineOf(offset);
        return {document.lineStart(line), line + 1 < document.lineCount() ? document.lineStart(line + 1) : document.size()};
    }
    // NoBoundary has a single span, the whole text.
    case QAccessible::NoBoundary:
        return {0, document.size()};
    case QAccessible::CharBoundary:
        break;
    }
    // A CR and an LF are characters of their own here, as in UTF-16.
    return {offset, std::min(document.size(), offset + std::max(1, Utf8::sequenceLength(document.mid(offset, 4))))};
}

// Reports the span's ends in UTF-16 units through the out-parameters and returns its bytes
// decoded.
QString PreviewAccessible::textOf(Span span, int* startOffset, int* endOffset) const
{
    *startOffset = unitsOf(span.start);
    *endOffset = unitsOf(span.end);
    return QString::fromUtf8(box()->document_.mid(span.start, span.end - span.start));
}

QString PreviewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const
{
    const PreviewDocument& document = box()->document_;
    const qint64 at = offsetOf(offset);
    // Past the last character there is only the last line (and the whole text).
    if (at >= document.size() && boundaryType != QAccessible::LineBoundary && boundaryType != QAccessible::NoBoundary)
        return textOf({at, at}, startOffset, endOffset);
    return textOf(spanAt(at, boundaryType), startOffset, endOffset);
}

QString PreviewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const
{
    const PreviewDocument& document = box()->document_;
    const qint64 at = offsetOf(offset);
    // At the end of the text, the span to step back from starts at the text's size, except for
    // lines, where the last line's own start is used, so "before" gives the line above it.
    const qint64 start = at >= document.size() && boundaryType != QAccessible::LineBoundary
                             ? document.size()
                             : spanAt(at, boundaryType).start;
    // Nothing lies before the start, and NoBoundary has only one span, so both cases answer with
    // an empty span at 0.
    if (start == 0 || boundaryType == QAccessible::NoBoundary)
        return textOf({0, 0}, startOffset, endOffset);
    // Steps back one UTF-16 unit from the span's start and returns the span holding that unit: for
    // a line starting at byte 10, the line holding byte 9.
    return textOf(spanAt(offsetOf(unitsOf(start) - 1), boundaryType), startOffset, endOffset);
}

QString PreviewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                           int* endOffset) const
{
    const PreviewDocument& document = box()->document_;
    const qint64 at = offsetOf(offset);
    // The next span begins where the span at offset ends; at or past the end there is none.
    const qint64 end = at >= document.size() ? document.size() : spanAt(at, boundaryType).end;
    if (end >= document.size() || boundaryType == QAccessible::NoBoundary)
        return textOf({document.size(), document.size()}, startOffset, endOffset);
    // In "ab\ncd", a line question at 1 finds end 3, so the line {3, 5} is returned.
    return textOf(spanAt(end, boundaryType), startOffset, endOffset);
}

QRect PreviewAccessible::characterRect(int offset) const
{
    PreviewBox* preview = box();
    const qint64 at = offsetOf(offset);
    const qint64 line = preview->document_.lineOf(at);
    // The laid-out line gives the x positions of the character's first byte and of the byte after
    // it.
    const LaidLine& laid = preview->layLine(line);
    const Span character = spanAt(at, QAccessible::CharBoundary);
    const qreal from = laid.xOf(character.start);
    const qreal to = laid.xOf(character.end);
    // The caret's rectangle gives where x 0 of a line is in the view.
    const int left = preview->caretRect().left() + 1 - int(std::floor(preview->caretX()));
    // Lines above the first visible one get a negative top.
    const int top = int((line - preview->firstVisibleLine()) * preview->lineHeight());
    // The width is at least 1 pixel, so a character with no advance still gets a rectangle.
    const QRect inView(left + int(std::floor(from)), top, std::max(1, int(std::ceil(to - from))), preview->lineHeight());
    // Qt expects screen coordinates, so the rectangle is shifted by the viewport's global origin.
    return inView.translated(preview->viewport()->mapToGlobal(QPoint(0, 0)));
}

int PreviewAccessible::offsetAtPoint(const QPoint& point) const
{
    PreviewBox* preview = box();
    // The point arrives in screen coordinates; anything outside the viewport answers -1.
    const QPoint inView = preview->viewport()->mapFromGlobal(point);
    if (!preview->viewport()->rect().contains(inView))
        return -1;
    return unitsOf(preview->offsetAt(inView));
}

void PreviewAccessible::scrollToSubstring(int startIndex, int)
{
    PreviewBox* preview = box();
    // Only the start index matters: its line is brought into view.
    const qint64 line = preview->document_.lineOf(offsetOf(startIndex));
    QScrollBar* bar = preview->verticalScrollBar();
    // The scroll bar's value counts lines here. A line already visible causes no scroll; otherwise
    // it becomes the top line.
    if (line < bar->value() || line >= bar->value() + preview->visibleLines())
        bar->setValue(clampedInt(line));
}

// Plain text: one run without attributes.
QString PreviewAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void PreviewAccessible::edit(int startOffset, int endOffset, const QString& text)
{
    // The ends are put in order first, so a reversed range replaces the same text.
    const qint64 start = offsetOf(std::min(startOffset, endOffset));
    const qint64 end = offsetOf(std::max(startOffset, endOffset));
    PreviewBox* preview = box();
    preview->edit([&] {
        preview->cursor_.replace(start, end - start, TextCursor::withCrLf(text), EditKind::Other);
        return true;  // the caret moved, also when the text did not change
    });
}

void PreviewAccessible::deleteText(int startOffset, int endOffset)
{
    // All three editing calls go through edit(): deleting passes empty text, and inserting passes
    // an empty range.
    edit(startOffset, endOffset, {});
}

void PreviewAccessible::insertText(int offset, const QString& text)
{
    edit(offset, offset, text);
}

void PreviewAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    edit(startOffset, endOffset, text);
}

AccessibleNotes::AccessibleNotes(PreviewBox& box) : box_(box)
{
    // A function-local static is initialised once per process, so the factory is installed once
    // however many boxes are built.
    static const bool installed = [] {
        QAccessible::installFactory(previewFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // From here on the document reports its changes to aboutToChange() and changed(); the
    // destructor unregisters.
    box_.document_.watch(this);
}

AccessibleNotes::~AccessibleNotes()
{
    box_.document_.unwatch(this);
}

void AccessibleNotes::aboutToChange(qint64 offset, qint64 removed)
{
    // Whether anyone listens is decided when a change begins, and changed() acts only on that
    // decision.
    listening_ = listening();
    if (!listening_) {
        // With no one listening, a gathered change is dropped instead of being told late.
        change_ = {};
        return;
    }
    // A change outside gathering, or one that does not continue what is gathered, first tells the
    // pending change, so changes are told in order.
    if (!gathering_ || !continuesChange(offset, removed))
        tellChange();
    // A new pending change stores its UTF-16 position and removed text now, while the old text is
    // still in place: removing 5 bytes at byte 40 stores 40, the units in front of byte 40, and
    // those 5 bytes decoded.
    if (change_.offset < 0)
        change_ = {offset, box_.document_.utf16Of(offset), removed > 0 ? toldText(offset, removed) : QString()};
}

void AccessibleNotes::changed(qint64, qint64 inserted)
{
    if (!listening_)
        return;
    // Cleared so that a changed() with no aboutToChange() before it does nothing.
    listening_ = false;
    // Insertions add up: while gathering, appending 10 and then 6 bytes leaves inserted at 16.
    change_.inserted += inserted;
    if (!gathering_)
        tellChange();
}

// Only appending to what is gathered goes on with it.
bool AccessibleNotes::continuesChange(qint64 offset, qint64 removed) const
{
    // With a pending change at 0 holding 10 inserted bytes, an insertion at 10 that removes
    // nothing continues it; an edit at 4, or any removal, does not.
    return change_.offset >= 0 && removed == 0 && offset == change_.offset + change_.inserted;
}

QString AccessibleNotes::toldText(qint64 offset, qint64 length) const
{
    const PreviewDocument& document = box_.document_;
    // A length up to largestToldText is taken whole; a longer one is cut at validPosition() of
    // offset plus that limit.
    const qint64 end = length <= largestToldText ? offset + length : document.validPosition(offset + largestToldText);
    return QString::fromUtf8(document.mid(offset, end - offset));
}

void AccessibleNotes::tellChange()
{
    // The pending change is taken and cleared first, so it is told at most once.
    const Change change = std::exchange(change_, {});
    if (change.offset < 0 || !listening())
        return;
    // Only what was put in is read: for an append, the appended text.
    const QString inserted = toldText(change.offset, change.inserted);
    const int position = clampedInt(change.units);
    // Removal together with insertion makes one update event; otherwise an insert or a remove
    // event is sent, and nothing when both are empty.
    if (!change.removed.isEmpty() && !inserted.isEmpty()) {
        QAccessibleTextUpdateEvent event(&box_, position, change.removed, inserted);
        tell(event);
    } else if (!inserted.isEmpty()) {
        QAccessibleTextInsertEvent event(&box_, position, inserted);
        tell(event);
    } else if (!change.removed.isEmpty()) {
        QAccessibleTextRemoveEvent event(&box_, position, change.removed);
        tell(event);
    }
}

void AccessibleNotes::tell(QAccessibleEvent& event)
{
    // An observer gets each event before Qt does.
    if (observer_)
        observer_(&event);
    QAccessible::updateAccessibility(&event);
}

void AccessibleNotes::caretMoved()
{
    const TextSelection& selection = box_.selection_;
    const qint64 caret = selection.caret(), anchor = selection.anchor();
    // Nothing is told when neither the caret nor the anchor moved.
    if (caret == caret_ && anchor == anchor_)
        return;
    const bool wasSelected = caret_ != anchor_;
    const bool caretMoved = caret != caret_;
    // The stored ends are updated even when no one listens, so later comparisons start from where
    // the ends really are.
    caret_ = caret;
    anchor_ = anchor;
    if (!listening())
        return;
    // A pending text change is told first, so a reader hears of the text before the caret move
    // that came with it.
    tellChange();
    const PreviewDocument& document = box_.document_;
    const int caretUnits = clampedInt(document.utf16Of(caret));
    // A selection event goes out while text is selected and also just after a selection goes away,
    // so the reader learns it is gone; it carries the caret's position too.
    if (wasSelected || caret != anchor) {
        QAccessibleTextSelectionEvent event(&box_, clampedInt(document.utf16Of(selection.start())),
                                            clampedInt(document.utf16Of(selection.end())));
        event.setCursorPosition(caretUnits);
        tell(event);
    }
    // When only the anchor moved, no cursor event is sent.
    if (caretMoved) {
        QAccessibleTextCursorEvent event(&box_, caretUnits);
        tell(event);
    }
}

// Input methods and screen readers both follow the caret.
void PreviewBox::announceCaret()
{
    updateMicroFocus();
    accessibleNotes_->caretMoved();
}
