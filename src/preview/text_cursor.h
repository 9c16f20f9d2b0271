#pragma once

#include "preview/text_selection.h"
#include "preview/text_snapshot.h"
#include "preview/undo_history.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class PreviewDocument;
class QMimeData;

// One view's caret and selection in a document, and the editing commands
// made there. Each command is one step of undo (typing and erasing go on in
// the step before them) and leaves the caret after what it put in; each
// move ends the typing or erasing step, so that the next edit starts one of
// its own. The clipboard is the caller's: cut gives back the text it took,
// paste takes what the clipboard holds.
class TextCursor {
public:
    explicit TextCursor(PreviewDocument& document) : document_(document), selection_(document) {}

    const TextSelection& selection() const { return selection_; }

    // Moves, as TextSelection makes them.
    void moveTo(qint64 offset, bool keepAnchor);
    void selectWordAt(qint64 offset);
    void selectLineAt(qint64 offset);
    void extendByUnits(qint64 from, qint64 to, qint64 offset, TextSelection::Unit unit);

    // The commands; each returns whether it changed the text.
    bool type(QByteArrayView utf8);  // in place of the selection
    // Backspace and Delete: the selection, or else the character before or after the caret.
    bool erase(bool backwards);
    // Ctrl+Backspace and Ctrl+Delete: the selection, or else to where Ctrl+Left or Ctrl+Right go.
    bool eraseWord(bool backwards);
    bool eraseSelection();
    // Takes the selection out and gives back its text; empty when nothing is selected.
    TextSnapshot cut();
    // A clipboard's text, in place of the selection or at the caret position
    // at or before `offset` (the middle button's); its line breaks become CR
    // LF. Text copied from a document (CopiedText) that this would leave as
    // it is goes in as its snapshot, with no round trip through UTF-16.
    bool paste(const QMimeData* data);
    bool pasteAt(qint64 offset, const QMimeData* data);
    // Puts `utf8` in place of `length` bytes at `offset` (an input method's
    // or a screen reader's edit); the caret goes after it also when nothing changed.
    bool replace(qint64 offset, qint64 length, QByteArrayView utf8, EditKind kind);
    bool undo() { return undoOrRedo(true); }
    bool redo() { return undoOrRedo(false); }

    // Text from outside as the document holds it: UTF-8 with every line
    // break made CR LF, like the conversion's.
    static QByteArray withCrLf(QString text);

private:
    bool replaceSelection(QByteArrayView utf8, EditKind kind);
    bool put(qint64 offset, qint64 length, const QMimeData* data);
    bool eraseTo(qint64 other, EditKind kind);
    bool undoOrRedo(bool undo);

    PreviewDocument& document_;
    TextSelection selection_;
};
