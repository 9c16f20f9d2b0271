#pragma once

#include "preview/preview_document.h"

#include <QAccessibleWidget>
#include <QScopeGuard>
#include <QString>

#include <utility>

class PreviewBox;

// What a screen reader gets from the preview: editable, multi-line text
// with its caret and selection. Positions are UTF-16 units, as Qt counts
// them; each is found from the document's kept counts, never by reading the
// text in front of it.
class PreviewAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit PreviewAccessible(PreviewBox* box);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

    using QAccessibleWidget::text;

private:
    struct Span {
        qint64 start, end;  // bytes
    };
    PreviewBox* box() const;
    // The character, word or line holding the byte at `offset`.
    Span spanAt(qint64 offset, QAccessible::TextBoundaryType type) const;
    QString textOf(Span span, int* startOffset, int* endOffset) const;
    int unitsOf(qint64 offset) const;
    qint64 offsetOf(int units) const;
    void edit(int startOffset, int endOffset, const QString& text);
};

// Tells screen readers, only while one listens, of every change of the
// preview's text and of every move of its caret and selection. A change is
// told from the count kept before it: nothing reads the text in front.
// What a conversion writes (the text emptied, then appended to piece by
// piece) is gathered and told as one change when the conversion ends, or
// before anything else is told: a reader has no use for the pieces, and
// telling each cost more than writing it.
class AccessibleNotes : public PreviewDocument::Watcher {
public:
    explicit AccessibleNotes(PreviewBox& box);
    ~AccessibleNotes() override;

    void aboutToChange(qint64 offset, qint64 removed) override;
    void changed(qint64 offset, qint64 inserted) override;
    void caretMoved();

    // Runs `write`, a conversion's writing into the text, gathering its changes.
    template <typename Write>
    void gather(Write write)
    {
        const bool was = std::exchange(gathering_, true);
        const auto restore = qScopeGuard([this, was] { gathering_ = was; });
        write();
    }
    // The conversion ended: what it wrote is told.
    void ended() { tellChange(); }

    // Events are made only while a screen reader listens, or while an
    // observer of this process takes them too: Qt hands events to nobody,
    // not even its own update handler, while no platform bridge is active
    // (as under the offscreen platform). Null removes it.
    using Observer = void (*)(QAccessibleEvent* event);
    static void setObserver(Observer observer) { observer_ = observer; }

private:
    // A change not told yet: `inserted` bytes at `offset` in place of `removed`.
    struct Change {
        qint64 offset = -1;  // bytes; -1 while there is none
        qint64 units = 0;    // in front of it
        QString removed;
        qint64 inserted = 0;
    };
    static bool listening() { return observer_ || QAccessible::isActive(); }
    bool continuesChange(qint64 offset, qint64 removed) const;
    QString toldText(qint64 offset, qint64 length) const;
    void tellChange();
    void tell(QAccessibleEvent& event);

    static inline Observer observer_ = nullptr;
    PreviewBox& box_;
    bool listening_ = false;  // during a change
    bool gathering_ = false;
    Change change_;
    qint64 caret_ = 0, anchor_ = 0;  // bytes, as last told
};
