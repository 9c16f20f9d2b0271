/*
 * Fetches blocks on a thread of its own into a ring of slots, while next() hands them to the
 * reader in order and release() frees a slot for reuse. A mutex guards the queue, the free-slot
 * count and both flags, and changed_ is notified on every change to them.
 */
#include "db/block_fetcher.h"

#include "base/waiting.h"

BlockFetcher::BlockFetcher(int slotCount, FetchInto fetchInto)
    : fetchInto_(std::move(fetchInto)), freeSlots_(slotCount), thread_([this, slotCount] { fetchAll(slotCount); })
{
}

BlockFetcher::~BlockFetcher()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BlockFetcher::fetchAll(int slotCount)
{
    // Slots are reused in turn, and release() only counts, so the slot refilled is the oldest one
    // handed out.
    for (int slot = 0;; slot = (slot + 1) % slotCount) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || freeSlots_ > 0; });
            if (stopping_)
                return;
            --freeSlots_;
        }
        SQLULEN rows = 0;
        Block block{slot, SQL_ERROR, 0, nullptr};
        try {
            block.rc = fetchInto_(slot, rows);
            block.rows = rows;
        } catch (...) {
            // Handed to the reader, who reports it like any failure of its own.
            block.error = std::current_exception();
        }
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            fetched_.push_back(block);
            // Read under the lock: a reader that set readerSleeps_ waits in WaitUntil rather than
            // on changed_, so it must also be woken through the window thread.
            wake = readerSleeps_;
        }
        changed_.notify_all();
        if (wake)
            WakeWindowThread();
        // After SQL_NO_DATA, an error or a throw (rc stays SQL_ERROR) the thread ends, and that
        // block is the last the reader gets.
        if (!SQL_SUCCEEDED(block.rc))
            return;
    }
}

BlockFetcher::Block BlockFetcher::next(const std::function<void()>& wait)
{
    std::unique_lock lock(mutex_);
    const auto arrived = [this] { return !fetched_.empty(); };
    if (!wait) {
        changed_.wait(lock, arrived);
    } else if (!arrived()) {
        readerSleeps_ = true;
        lock.unlock();
        try {
            WaitUntil(
                [this] {
                    std::lock_guard guard(mutex_);
                    return !fetched_.empty();
                },
                wait);
        } catch (...) {
            std::lock_guard guard(mutex_);
            readerSleeps_ = false;
            throw;
        }
        lock.lock();
        readerSleeps_ = false;
    }
    const Block block = fetched_.front();
    fetched_.pop_front();
    if (block.error)
        std::rethrow_exception(block.error);
    return block;
}

void BlockFetcher::release()
{
    {
        std::lock_guard lock(mutex_);
        ++freeSlots_;
    }
    changed_.notify_all();
}
