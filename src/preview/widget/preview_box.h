#pragma once

#include "convert/convert_to_xml.h"
#include "preview/document_sink.h"
#include "preview/widget/preview_box_layouts.h"
#include "preview/preview_document.h"
#include "preview/primary_selection.h"
#include "preview/text_cursor.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QTextLayout>

#include <functional>
#include <memory>

class AccessibleNotes;
class QMenu;

// The preview of the XML: plain, editable text whose line ends are kept
// exactly as written (CR LF, also for a typed Enter). Only the lines in view
// are decoded and laid out, so a preview of millions of lines costs about
// its text and a line index. Right-button presses give it the keyboard
// focus and open its edit menu.
//
// Its parts: preview_box.cpp takes the conversion's text and runs the
// editing commands of its cursor; preview_box_keys.cpp the keyboard; preview_box_input_method.cpp
// input methods; preview_box_accessible.cpp what screen readers get;
// preview_box_mouse.cpp the mouse, focus and timers; preview_box_menu.cpp
// the edit menu; preview_box_paint.cpp where the text is on screen and how
// it is painted; preview_box_find.cpp the find bar's place and keys.
class PreviewFindBar;

class PreviewBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PreviewBox(QWidget* parent);
    ~PreviewBox() override;

    // The whole text, exactly as shown.
    QString previewText();
    // The text itself as shown: what is edited and saved.
    const PreviewDocument& document() const { return document_; }

    // The conversion's output. Rows are gathered and shown in larger pieces:
    // whenever pending events are processed (the conversion's yields), when
    // a piece grows large, and when the conversion ends.
    XmlSink& sink();

    // Shows at once whatever the conversion wrote and the box does not show yet.
    void flush();

    // The caret, as a byte offset, and the text selected from there.
    qint64 cursorPosition() const { return selection_.caret(); }
    QByteArray selectedText() const { return selection_.text(); }
    qint64 selectionStart() const { return selection_.start(); }
    qint64 selectionEnd() const { return selection_.end(); }
    // Selects [start, end), the caret at the end, and brings it into view.
    void select(qint64 start, qint64 end);
    // The find bar under the text (Ctrl+F, F3, Shift+F3), made when first asked for.
    PreviewFindBar* findBar();

    // Element names, brackets and references in colours of the palette; on at first.
    void setXmlColoured(bool on);
    bool isXmlColoured() const { return xmlColoured_; }

    // Gestures: the edit menu the right button opens (the caller owns it),
    // and the middle button's paste of the primary selection: its text put
    // in at `offset` as one undoable edit, the caret after it.
    QMenu* createContextMenu();
    void pasteAt(qint64 offset, const QMimeData* data);

signals:
    // Sent on every change of the text (typed, pasted, cut, undone, redone,
    // emptied or added to by a conversion), with whether the box holds text
    // after it.
    void contentChanged(bool holdsText);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    class Sink;
    friend class Sink;

    void clearAll();
    // After the conversion handed text over: shown at once, and told, when it `ended`.
    void gathered(bool ended);

    // Runs a command of the cursor on the whole text gathered so far; when
    // it changed the text, the view, the caret and the signal follow.
    void edit(const std::function<bool()>& command);
    // The clipboard's part of the commands.
    void copy() const;
    void cut();
    void paste();
    void moveCaret(qint64 offset, bool keepAnchor);
    bool moveByKey(QKeyEvent* event);
    bool editByKey(QKeyEvent* event);
    bool findByKey(QKeyEvent* event);
    void placeFindBar();
    void extendDrag();

    // Where things are on screen.
    const LaidLine& layLine(qint64 line) const;
    int lineHeight() const;
    int visibleLines() const;  // lines wholly in view, at least one
    qint64 firstVisibleLine() const;
    qint64 offsetAt(QPoint point) const;
    qint64 offsetInLine(qint64 line, qreal x) const;
    qreal caretX() const;
    QRect caretRect() const;
    void noteWidth(qreal width) const;
    int horizontalMaximum() const;
    void updateScrollBars();
    void ensureCaretVisible();
    void restartBlink();

    PreviewDocument document_;
    TextCursor cursor_{document_};  // every edit and move goes through it
    const TextSelection& selection_ = cursor_.selection();
    mutable LineLayouts layouts_{document_, viewport()};
    DocumentSink gathered_{document_};
    qint64 linesShown_ = 1;  // lines when the view last followed the text
    bool flushPosted_ = false;
    std::unique_ptr<Sink> sink_;
    PreviewFindBar* findBar_ = nullptr;

    qreal wantedX_ = -1;  // kept while moving up and down
    mutable qreal widest_ = 0;  // the widest line laid out since the text was replaced
    bool caretShown_ = true;
    bool xmlColoured_ = true;
    bool selecting_ = false;  // a left-button drag
    QPoint dragPoint_;
    QBasicTimer blink_;
    QBasicTimer autoScroll_;

    // Gestures: the mouse's click count and what a drag grows by, Ctrl+
    // Delete and Ctrl+Backspace, and the X11 primary selection.
    void selectAll();
    void offerPrimary();                  // after a gesture changed the selection
    bool wordDrag_ = false;               // a drag that began with a double click
    bool lineDrag_ = false;               // ... with a triple click
    qint64 dragFrom_ = 0;                 // the word or line it began on
    qint64 dragTo_ = 0;
    QElapsedTimer sinceDoubleClick_;      // a press soon after, close by, is a triple click
    QPoint doubleClickPoint_;
    QPointer<PrimarySelection> primary_;  // owned by the clipboard

    // Input methods and screen readers (preview_box_input_method.cpp,
    // preview_box_accessible.cpp).
    friend class PreviewAccessible;
    friend class AccessibleNotes;
    void drawPreedit(QPainter& painter) const;  // over the text at the caret
    qint64 surroundingStart() const;             // where the surrounding text starts
    // Tells screen readers of a caret or selection that moved.
    void announceCaret();
    QString preedit_;  // the text being composed, not yet in the document
    int preeditCursor_ = 0;
    QList<QTextLayout::FormatRange> preeditFormats_;
    std::unique_ptr<AccessibleNotes> accessibleNotes_;
};
