#include "convert/pending_xml.h"

#include <algorithm>

void PendingXml::grow(qsizetype needed)
{
    capacity_ = std::max({needed, 2 * capacity_, qsizetype(4096)});
    buffer_.resize(capacity_);
    chars_ = buffer_.data();
}

void PendingXml::putEscaped(QByteArrayView text)
{
    if (text.isEmpty())
        return;
    room(escapedBytesAtMost(text.size()));
    used_ = WriteEscaped(chars_ + used_, text) - chars_;
}
