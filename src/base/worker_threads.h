#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads that take jobs in the order they are handed in, kept from the
// first job until this goes, so that work handed over a piece at a time
// costs no thread's start per piece. Jobs not yet taken when this goes are
// dropped; those running are awaited.
class WorkerThreads {
public:
    explicit WorkerThreads(int count) : count_(count) {}
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    int count() const { return count_; }
    void run(std::function<void()> job);

private:
    void work();

    const int count_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;  // started with the first job, under the mutex
};
