#pragma once

#include "preview/text_snapshot.h"

#include <QMimeData>
#include <QtGlobal>

#include <utility>

// Text on the clipboard as a promise: a snapshot of the document's pieces,
// read only when a paste or another program asks for it, so copying a
// million lines copies nothing. Asked for bytes (as X11 asks for
// UTF8_STRING) it gives the UTF-8 made straight from the pieces; only a
// request for Qt's own text (QMimeData::text()) decodes it to UTF-16.
class CopiedText : public QMimeData {
    Q_OBJECT
public:
    explicit CopiedText(TextSnapshot text = {}) : text_(std::move(text)) {}

    // What is offered.
    virtual TextSnapshot copied() const { return text_; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

    TextSnapshot text_;
};
