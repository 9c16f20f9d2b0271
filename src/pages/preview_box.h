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
    bool holdsText() const { return length() > 0; }

    // The conversion's output. Each call to add text to the box costs far
    // more than the text itself, so rows are gathered and shown in larger
    // pieces: whenever pending events are processed (the conversion's
    // yields), when a piece grows large, and when the conversion ends.
    XmlSink& sink();
    // Shows at once whatever the conversion wrote and the box does not show yet.
    void flush();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Sink;
    friend class Sink;

    void clearAll();
    void gather(QStringView text);
    // Changes made by the conversion are not for the user to undo.
    template <class Change>
    void withoutUndo(Change&& change);

    QByteArray pending_;  // UTF-8
    bool flushPosted_ = false;
    std::unique_ptr<Sink> sink_;
};
