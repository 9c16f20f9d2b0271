#pragma once

#include <sql.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// Fetches the blocks of a result on a thread of its own, into a ring of
// slots, while the reader works through the blocks fetched before. The
// fetching thread runs ahead as far as free slots allow, so the two threads
// wait for each other only when one is slower over several blocks.
class BlockFetcher {
public:
    struct Block {
        int slot;
        SQLRETURN rc;  // SQL_NO_DATA after the last block; an error ends the fetching
        SQLULEN rows;
        std::exception_ptr error;  // what fetchInto threw; it ends the fetching
    };
    // `fetchInto(slot, rows)` fetches the next block into that slot.
    using FetchInto = std::function<SQLRETURN(int slot, SQLULEN& rows)>;

    BlockFetcher(int slotCount, FetchInto fetchInto);
    ~BlockFetcher();  // stops the fetching, after the block being fetched
    BlockFetcher(const BlockFetcher&) = delete;
    BlockFetcher& operator=(const BlockFetcher&) = delete;

    // The next block, in order; while it is being fetched, `wait` is called
    // each time an event comes (see WaitUntil). What the fetching thread
    // threw is thrown here.
    Block next(const std::function<void()>& wait);
    // The slot of a block handed out by next() may be filled again.
    void release();

private:
    void fetchAll(int slotCount);

    FetchInto fetchInto_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> fetched_;
    int freeSlots_;
    bool stopping_ = false;
    bool readerSleeps_ = false;  // in next() with a wait: the block's arrival wakes it
    std::thread thread_;
};
