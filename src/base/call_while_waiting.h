#pragma once

#include <chrono>
#include <functional>
#include <future>

// Runs a call that may block for long (connecting, a query whose whole result
// the driver reads, a file forced to disk) on a thread of its own, and calls
// `wait` on this thread every few milliseconds until it returns, so that the
// caller can keep its windows alive. When `wait` throws, `cancel` is asked to
// stop the call, the call is awaited and the exception passed on. Without a
// `wait` the call runs on this thread.
template <class Call>
auto callWhileWaiting(Call&& call, const std::function<void()>& wait,
                      const std::function<void()>& cancel = {}) -> decltype(call())
{
    if (!wait)
        return call();
    auto result = std::async(std::launch::async, std::forward<Call>(call));
    try {
        while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            wait();
    } catch (...) {
        if (cancel)
            cancel();
        result.wait();
        throw;
    }
    return result.get();
}
