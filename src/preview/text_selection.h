#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>

class PreviewDocument;

// The caret and the anchor the selection runs from, kept on caret
// positions of a document, and the words and lines they move by. Word and
// line boundaries look only at the line the caret is on, so they cost the
// same in a document of a million lines.
class TextSelection {
public:
    explicit TextSelection(const PreviewDocument& document) : document_(document) {}

    qint64 caret() const { return caret_; }
    qint64 anchor() const { return anchor_; }
    qint64 start() const { return std::min(caret_, anchor_); }
    qint64 end() const { return std::max(caret_, anchor_); }
    bool isEmpty() const { return caret_ == anchor_; }
    QByteArray text() const;

    // The caret goes to the caret position at or before `offset`; the
    // anchor goes with it unless kept.
    void moveTo(qint64 offset, bool keepAnchor);
    // The word around `offset`, or the character there when it is on none.
    void selectWordAt(qint64 offset);
    // The line holding `offset`, with its line break.
    void selectLineAt(qint64 offset);

    // What a drag that began with a double or a triple click grows by.
    enum class Unit { Word, Line };
    // From the unit [from, to) the drag began on to the whole unit at
    // `offset`, the caret on the side of `offset`.
    void extendByUnits(qint64 from, qint64 to, qint64 offset, Unit unit);

    // Words run over letters, digits, '_' and every character past ASCII,
    // and never over a line break.
    qint64 wordStart(qint64 offset) const;
    qint64 wordEnd(qint64 offset) const;
    // Where Ctrl+Left and Ctrl+Right take the caret: the start of the word
    // before it, and past the word it is in to the start of the next; at
    // the start or end of a line, over the line break.
    qint64 previousWord() const;
    qint64 nextWord() const;

private:
    // Bytes that are (or are not) word bytes, from `offset` back to at
    // most `limit`, or forwards up to `limit`; read in chunks, not byte
    // by byte, so a long line is passed over quickly.
    qint64 skipBack(qint64 offset, qint64 limit, bool words) const;
    qint64 skipForward(qint64 offset, qint64 limit, bool words) const;

    const PreviewDocument& document_;
    qint64 caret_ = 0;
    qint64 anchor_ = 0;
};
