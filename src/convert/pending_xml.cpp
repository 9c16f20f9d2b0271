/*
 * Growth and filling for the row buffer.
 */
#include "convert/pending_xml.h"

#include <algorithm>
#include <cstring>

void PendingXml::grow(qsizetype needed)
{
    // Doubling with a 4096-byte floor keeps appends amortized; chars_ is reset because resizing
    // may move the bytes.
    capacity_ = std::max({needed, 2 * capacity_, qsizetype(4096)});
    buffer_.resize(capacity_);
    chars_ = buffer_.data();
}

void PendingXml::resize(qsizetype size, char fill)
{
    if (size > used_) {
        room(size - used_);
        std::memset(chars_ + used_, fill, size_t(size - used_));
    }
    used_ = size;
}
