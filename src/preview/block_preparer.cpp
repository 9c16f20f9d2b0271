/*
 * Hands out equal-sized blocks whose pages have already been written once. While the caller fills
 * one block, the next is made on another thread, and the caller frees each block with std::free.
 */
#include "preview/block_preparer.h"

#include "base/huge_pages.h"

#include <cstdlib>
#include <new>

namespace {
char* preparedBlock(std::size_t size)
{
    char* bytes = AllocateBlock(size);
    for (std::size_t at = 0; at < size; at += 4096)
        bytes[at] = 0;
    return bytes;
}
}

BlockPreparer::BlockPreparer(std::size_t size) : size_(size) {}

BlockPreparer::~BlockPreparer()
{
    if (spare_.valid()) {
        try {
            std::free(spare_.get());
        } catch (const std::bad_alloc&) {
        }
    }
}

char* BlockPreparer::take()
{
    char* bytes = spare_.valid() ? spare_.get() : preparedBlock(size_);
    spare_ = std::async(std::launch::async, preparedBlock, size_);
    return bytes;
}
