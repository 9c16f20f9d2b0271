// Byte offsets and UTF-16 positions: the pieces know the units in front of
// them, the blocks the units between their marks, so a position costs a
// binary search and the reading of less than a mark's stretch.
#include "preview/preview_document.h"

#include <algorithm>

qint64 PreviewDocument::utf16Of(qint64 offset) const
{
    if (offset >= size())
        return utf16Size();
    if (offset <= 0)
        return 0;
    const size_t index = index_.pieceAt(offset);
    return index_.pieceUnits(index)
        + blocks_.unitsBefore(index_.piece(index), quint32(offset - index_.pieceOffset(index)));
}

qint64 PreviewDocument::offsetOfUtf16(qint64 units) const
{
    if (units >= utf16Size())
        return size();
    if (units <= 0)
        return 0;
    const size_t index = index_.pieceAtUnit(units);
    return index_.pieceOffset(index) + blocks_.bytesForUnits(index_.piece(index), units - index_.pieceUnits(index));
}
