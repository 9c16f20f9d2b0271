#pragma once

#include <QMimeData>
#include <QtGlobal>

#include <optional>

class PreviewDocument;

// The text offered as the X11 primary selection. It reads the selected range
// of the document only when another program (or a middle click) asks for
// it, so selecting a million lines copies nothing. Before an edit could
// change that range, its text is taken once (frozen) and served from then on.
class PrimarySelection : public QMimeData {
    Q_OBJECT
public:
    explicit PrimarySelection(const PreviewDocument& document) : document_(&document) {}

    // Serves [start, end) of the document from now on.
    void follow(qint64 start, qint64 end);
    bool isLive() const { return !frozen_; }
    // The text changes at `offset`: a range that ends before it stays as it is.
    void textChangesAt(qint64 offset);
    // Takes the range's text now; the document may change or go after this.
    void freeze();

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QByteArray utf8() const;

    const PreviewDocument* document_;
    qint64 start_ = 0;
    qint64 end_ = 0;
    std::optional<QByteArray> frozen_;
};
