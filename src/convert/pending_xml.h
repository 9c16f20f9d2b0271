#pragma once

#include "convert/raw_field.h"
#include "convert/xml_escape.h"

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <array>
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
        room(text.size());
        copy(chars_ + used_, text.data(), text.size());
        used_ += text.size();
    }

    // A value escaped as WriteEscaped does it.
    void putValue(const RawField& field)
    {
        room(escapedBytesAtMost(field.text.size()));
        used_ = WriteEscaped(chars_ + used_, field) - chars_;
    }
    // Goes back to `size` bytes, or on to it through copies of `fill`.
    void resize(qsizetype size, char fill);

private:
    void room(qsizetype extra)
    {
        if (used_ + extra > capacity_)
            grow(used_ + extra);
    }
    void grow(qsizetype needed);
    // Most of what is put is a tag or two: copied in two moves that may
    // overlap, without a library call.
    static void copy(char* to, const char* from, qsizetype size)
    {
        const auto twice = [&](auto word) {
            std::memcpy(to, from, sizeof word);
            std::memcpy(&word, from + size - sizeof word, sizeof word);
            std::memcpy(to + size - sizeof word, &word, sizeof word);
        };
        if (size > 32)
            std::memcpy(to, from, size_t(size));
        else if (size >= 16)
            twice(std::array<char, 16>{});
        else if (size >= 8)
            twice(quint64());
        else if (size >= 4)
            twice(quint32());
        else
            std::copy(from, from + size, to);
    }

    QByteArray buffer_;
    char* chars_ = nullptr;
    qsizetype used_ = 0;
    qsizetype capacity_ = 0;
};
