#include "preview/primary_selection.h"

namespace {
const QString plainText = QStringLiteral("text/plain");
}

PrimarySelection::PrimarySelection(const PreviewDocument& document) : document_(&document)
{
    document.watch(this);
}

PrimarySelection::~PrimarySelection()
{
    if (!frozen_)
        document_->unwatch(this);
}

void PrimarySelection::follow(qint64 start, qint64 end)
{
    if (frozen_)
        return;
    start_ = start;
    end_ = end;
}

void PrimarySelection::aboutToChange(qint64 offset, qint64)
{
    if (offset < end_)
        freeze();
}

void PrimarySelection::freeze()
{
    if (frozen_)
        return;
    frozen_ = document_->mid(start_, end_ - start_);
    document_->unwatch(this);
}

QByteArray PrimarySelection::utf8() const
{
    return frozen_ ? *frozen_ : document_->mid(start_, end_ - start_);
}

QStringList PrimarySelection::formats() const
{
    return {plainText};
}

bool PrimarySelection::hasFormat(const QString& mimeType) const
{
    return mimeType == plainText;
}

QVariant PrimarySelection::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType != plainText)
        return {};
    const QByteArray utf8 = this->utf8();
    if (type.id() == QMetaType::QByteArray)
        return utf8;
    return QString::fromUtf8(utf8);
}
