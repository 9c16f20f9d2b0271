#include "db/block_fetcher.h"

#include <chrono>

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
    for (int slot = 0;; slot = (slot + 1) % slotCount) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || freeSlots_ > 0; });
            if (stopping_)
                return;
            --freeSlots_;
        }
        SQLULEN rows = 0;
        const SQLRETURN rc = fetchInto_(slot, rows);
        {
            std::lock_guard lock(mutex_);
            fetched_.push_back({slot, rc, rows});
        }
        changed_.notify_all();
        if (!SQL_SUCCEEDED(rc))
            return;
    }
}

BlockFetcher::Block BlockFetcher::next(const std::function<void()>& wait)
{
    std::unique_lock lock(mutex_);
    const auto arrived = [this] { return !fetched_.empty(); };
    if (!wait) {
        changed_.wait(lock, arrived);
    } else {
        while (!changed_.wait_for(lock, std::chrono::milliseconds(5), arrived)) {
            lock.unlock();
            wait();
            lock.lock();
        }
    }
    const Block block = fetched_.front();
    fetched_.pop_front();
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
