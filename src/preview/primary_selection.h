#pragma once

#include "preview/copied_text.h"
#include "preview/preview_document.h"

#include <QtGlobal>

// The text offered as the X11 primary selection: the selected range of the
// document, read only when another program (or a middle click) asks for
// it. Before a change of the text reaches into that range, the range is
// taken as a snapshot (frozen) and served from then on; it watches the
// document until then.
class PrimarySelection : public CopiedText, private PreviewDocument::Watcher {
    Q_OBJECT
public:
    explicit PrimarySelection(const PreviewDocument& document);
    ~PrimarySelection() override;

    // Serves [start, end) of the document from now on.
    void follow(qint64 start, qint64 end);
    bool isLive() const { return document_ != nullptr; }
    // Takes the range's pieces now; the document may change or go after this.
    void freeze();

    TextSnapshot copied() const override;

private:
    // A range that ends at or before the change stays as it is.
    void aboutToChange(qint64 offset, qint64 removed) override;

    const PreviewDocument* document_;  // null once frozen
    qint64 start_ = 0;
    qint64 end_ = 0;
};
