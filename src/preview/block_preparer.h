#pragma once

#include <cstddef>
#include <future>

// The first write to fresh memory costs about as much as the conversion that
// fills it, so while one large block fills, the next one is made on another
// thread with every page already written once.
class BlockPreparer {
public:
    explicit BlockPreparer(std::size_t size);
    ~BlockPreparer();  // frees a block prepared but never taken
    BlockPreparer(const BlockPreparer&) = delete;
    BlockPreparer& operator=(const BlockPreparer&) = delete;

    // A prepared block (made here when none is ready yet), and the next one
    // starts being prepared. Free it with std::free.
    char* take();

private:
    std::size_t size_;
    std::future<char*> spare_;
};
