#pragma once

#include "convert/raw_field.h"
#include "convert/xml_escape.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstring>

// The XML of the row being built, in UTF-8. Its buffer only grows, so after
// the first rows a conversion appends without allocating.
class PendingXml {
public:
    PendingXml() = default;
    PendingXml(const PendingXml&) = delete;  // chars_ points into this one's buffer
    PendingXml& operator=(const PendingXml&) = delete;

    QByteArrayView text() const { return QByteArrayView(chars_, used_); }
    void clear() { used_ = 0; }

    void put(QByteArrayView text)
    {
        if (text.isEmpty())
            return;
        room(text.size());
        std::memcpy(chars_ + used_, text.data(), size_t(text.size()));
        used_ += text.size();
    }

    // A value escaped as WriteEscaped does it.
    void putValue(const RawField& field) { putEscaped(field.valueIn(joined_)); }
    // Goes back to `size` bytes, or on to it through copies of `fill`.
    void resize(qsizetype size, char fill);

private:
    void room(qsizetype extra)
    {
        if (used_ + extra > capacity_)
            grow(used_ + extra);
    }
    void grow(qsizetype needed);
    void putEscaped(QByteArrayView text);

    QByteArray buffer_;
    QByteArray joined_;  // a quoted value's pieces
    char* chars_ = nullptr;
    qsizetype used_ = 0;
    qsizetype capacity_ = 0;
};
