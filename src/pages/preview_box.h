#pragma once

#include "convert/convert_to_xml.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <memory>

// The preview of the XML: plain, editable text whose line ends are kept
// exactly as written (CR LF, also for a typed Enter). Right-button presses
// give it the keyboard focus; it opens no menu of its own.
class PreviewBox : public QsciScintilla {
    Q_OBJECT
public:
    explicit PreviewBox(QWidget* parent);
    ~PreviewBox() override;

    // The whole text, exactly as shown.
    QString previewText();
    // The same in UTF-8, as the box keeps it: no copy, valid until the text
    // changes or the box is destroyed.
    QByteArray utf8Text();

    // The conversion's output. Each call to add text to the box costs far
    // more than the text itself, so rows are gathered and shown in larger
    // pieces: whenever pending events are processed (the conversion's
    // yields), when a piece grows large, and when the conversion ends.
    XmlSink& sink();
    // Shows at once whatever the conversion wrote and the box does not show yet.
    void flush();

signals:
    // Sent as each change of the text begins (typed, pasted, undone or
    // written by a conversion), with whether the box holds text after it.
    void contentChanged(bool holdsText);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Sink;
    friend class Sink;

    void clearAll();
    void gather(QStringView text);
    void aboutToChange(int type, int length);
    // Room in the document for `more` bytes, grown in large steps.
    void reserve(qsizetype more);
    // Changes made by the conversion are not for the user to undo.
    template <class Change>
    void withoutUndo(Change&& change);

    QByteArray pending_;  // UTF-8
    bool flushPosted_ = false;
    qsizetype room_ = 0;  // bytes the document holds without growing
    std::unique_ptr<Sink> sink_;
};
