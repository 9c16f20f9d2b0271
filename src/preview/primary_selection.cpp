/*
 * Serves a document range live until a change reaches into it, then freezes: takes a snapshot,
 * stops watching, and copied() serves that snapshot.
 */
#include "preview/primary_selection.h"

PrimarySelection::PrimarySelection(const PreviewDocument& document) : document_(&document)
{
    document.watch(this);
}

PrimarySelection::~PrimarySelection()
{
    if (document_)
        document_->unwatch(this);
}

void PrimarySelection::follow(qint64 start, qint64 end)
{
    if (!document_)
        return;
    start_ = start;
    end_ = end;
}

void PrimarySelection::aboutToChange(qint64 offset, qint64)
{
    // A change before end_ freezes even when it lies wholly before start_, since it would shift
    // the range's offsets.
    if (offset < end_)
        freeze();
}

void PrimarySelection::freeze()
{
    if (!document_)
        return;
    text_ = document_->snapshot(start_, end_ - start_);
    document_->unwatch(this);
    document_ = nullptr;
}

TextSnapshot PrimarySelection::copied() const
{
    return document_ ? document_->snapshot(start_, end_ - start_) : text_;
}
