#pragma once

#include "base/failure.h"
#include "base/waiting.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

// Runs a call that may block for long (connecting, a query whose whole result
// the driver reads, a file forced to disk) on a thread of its own, and calls
// `wait` on this thread until it returns, so that the caller can keep its
// windows alive. Between two calls of `wait` this thread sleeps until an
// event comes; the call's end is such an event, so nothing polls (WaitUntil).
// When `wait` throws, `cancel` is asked to stop the call, the call is
// awaited and the exception passed on; but with OnProgramEnd::Leave, when it
// throws ProgramEnded, the call is left to itself (see base/waiting.h) and
// the exception passed on at once: such a call must capture by value all it
// uses. Without a `wait` the call runs on this thread. What the call throws
// is thrown here.
enum class OnProgramEnd { Wait, Leave };

template <class Call>
auto callWhileWaiting(Call&& call, const std::function<void()>& wait,
                      const std::function<void()>& cancel = {},
                      OnProgramEnd onEnd = OnProgramEnd::Wait) -> decltype(call())
{
    using Result = decltype(call());
    if (!wait)
        return call();

    struct Job {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool left = false;
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> value;
    };
    auto job = std::make_shared<Job>();
    std::thread([job, work = std::decay_t<Call>(std::forward<Call>(call))]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                job->value.emplace(true);
            } else {
                job->value.emplace(work());
            }
        } catch (...) {
            job->error = std::current_exception();
        }
        std::lock_guard lock(job->mutex);
        job->done = true;
        job->finished.notify_all();
        if (job->left)
            NoteLeftCallEnded();
        else
            WakeWindowThread();
    }).detach();

    const auto done = [&job] {
        std::lock_guard lock(job->mutex);
        return job->done;
    };
    const auto stop = [&] {
        if (cancel)
            cancel();
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&job] { return job->done; });
    };
    try {
        WaitUntil(done, wait);
    } catch (const ProgramEnded&) {
        std::unique_lock lock(job->mutex);
        if (onEnd == OnProgramEnd::Leave && !job->done) {
            job->left = true;
            NoteCallLeft();
            throw;
        }
        lock.unlock();
        stop();
        throw;
    } catch (...) {
        stop();
        throw;
    }
    if (job->error)
        std::rethrow_exception(job->error);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*job->value);
}
