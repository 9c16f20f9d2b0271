#pragma once

#include "preview/preview_document.h"

#include <QMimeData>
#include <QtGlobal>

#include <optional>

// The text offered as the X11 primary selection. It reads the selected range
// of the document only when another program (or a middle click) asks for
// it, so selecting a million lines copies nothing. Before a change of the
// text reaches into that range, its text is taken once (frozen) and served
// from then on; it watches the document until then.
class PrimarySelection : public QMimeData, private PreviewDocument::Watcher {
    Q_OBJECT
public:
    explicit PrimarySelection(const PreviewDocument& document);
    ~PrimarySelection() override;

    // Serves [start, end) of the document from now on.
    void follow(qint64 start, qint64 end);
    bool isLive() const { return !frozen_; }
    // Takes the range's text now; the document may change or go after this.
    void freeze();

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    // A range that ends at or before the change stays as it is.
    void aboutToChange(qint64 offset, qint64 removed) override;
    QByteArray utf8() const;

    const PreviewDocument* document_;
    qint64 start_ = 0;
    qint64 end_ = 0;
    std::optional<QByteArray> frozen_;
};
