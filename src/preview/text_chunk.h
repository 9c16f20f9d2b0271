#pragma once

#include <QByteArrayView>

#include <memory>

// Bytes of the document's text, read where they are kept. A chunk shares
// ownership of the block they lie in, so they stay as they are while it is
// held, whatever is read, edited or cleared meanwhile.
class TextChunk {
public:
    TextChunk() = default;
    // `bytes` points into a block that it also keeps (an aliasing pointer).
    TextChunk(std::shared_ptr<const char> bytes, qsizetype size) : bytes_(std::move(bytes)), size_(size) {}

    // Only of a chunk that is held: a temporary's view would outlive it.
    QByteArrayView view() const& { return QByteArrayView(bytes_.get(), size_); }
    QByteArrayView view() const&& = delete;
    qsizetype size() const { return size_; }

private:
    std::shared_ptr<const char> bytes_;
    qsizetype size_ = 0;
};
