#pragma once

#include "convert/raw_field.h"

#include <QString>
#include <QStringView>
#include <cstring>

// The XML of the row being built. Its buffer only grows, so after the first
// rows a conversion appends without allocating.
class PendingXml {
public:
    PendingXml() = default;
    PendingXml(const PendingXml&) = delete;  // chars_ points into this one's buffer
    PendingXml& operator=(const PendingXml&) = delete;

    QStringView text() const { return QStringView(chars_, used_); }
    void clear() { used_ = 0; }

    void put(QStringView text)
    {
        if (text.isEmpty())
            return;
        room(text.size());
        std::memcpy(chars_ + used_, text.utf16(), size_t(text.size()) * sizeof(char16_t));
        used_ += text.size();
    }

    // A value as well-formed character data: "&", "<" and ">" become
    // references, characters XML does not allow become U+FFFD.
    void putValue(const RawField& field)
    {
        char16_t heldHigh = 0;
        field.forEachPiece([&](QStringView piece) { putEscaped(piece, heldHigh); });
        if (heldHigh)
            put(u"\uFFFD");  // nothing came after it
    }

private:
    void room(qsizetype extra)
    {
        if (used_ + extra > capacity_)
            grow(used_ + extra);
    }
    void grow(qsizetype needed);
    // A high surrogate that ends a piece is held back in `heldHigh`: the
    // piece after it (past a removed quote) may begin with its low half.
    void putEscaped(QStringView text, char16_t& heldHigh);

    QString buffer_;
    char16_t* chars_ = nullptr;
    qsizetype used_ = 0;
    qsizetype capacity_ = 0;
};
