#include "db/connection_internal.h"

#include "base/waiting.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

std::atomic<int> loginsRunning{0};
std::atomic<int> defaultTimeout{Ado::defaultConnectionTimeout};

// What a login's thread shares with the thread that waits for it. A login
// given up on keeps running in the driver (a connection being made cannot be
// cancelled); its thread then owns the handles and frees them when it ends.
struct LoginState {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    bool wake = false;  // the waiting thread sleeps until an event comes
    SQLRETURN rc = SQL_ERROR;
    SQLHANDLE env = SQL_NULL_HANDLE;
    SQLHANDLE dbc = SQL_NULL_HANDLE;
};

void runLogin(const std::shared_ptr<LoginState>& state, SQLHANDLE dbc, const QString& text)
{
    SQLSMALLINT completedLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, wide(text), SQL_NTS, nullptr, 0,
                                           &completedLength, SQL_DRIVER_NOPROMPT);
    std::unique_lock lock(state->mutex);
    state->rc = rc;
    state->done = true;
    state->finished.notify_all();
    if (!state->abandoned) {
        if (state->wake)
            WakeWindowThread();
    } else {
        lock.unlock();
        if (SQL_SUCCEEDED(rc))
            SQLDisconnect(state->dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, state->dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, state->env);
    }
    --loginsRunning;
}
}

int LoginsInDriver()
{
    return loginsRunning.load();
}

int Ado::connectionTimeoutDefault()
{
    return defaultTimeout.load();
}

void Ado::setConnectionTimeoutDefault(int seconds)
{
    defaultTimeout.store(seconds);
}

void Connection::Handles::allocate()
{
    env.allocate(SQL_NULL_HANDLE);
    check(SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION,
                        reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          env);
    dbc.allocate(env.get());
}

SQLRETURN Connection::Handles::login(const QString& connectionString)
{
    // The driver's login timeout covers reaching the server but not its
    // greeting, so the wait has a deadline of its own.
    const Clock::time_point deadline =
        connectionTimeout > 0 ? Clock::now() + std::chrono::seconds(connectionTimeout)
                              : Clock::time_point::max();
    auto state = std::make_shared<LoginState>();
    state->wake = bool(waitHandler);
    ++loginsRunning;
    std::thread(runLogin, state, dbc.get(), connectionString).detach();

    std::unique_lock lock(state->mutex);
    try {
        if (waitHandler) {
            // Served until the login ends, which wakes this thread, or the
            // deadline's event comes.
            WakeAt timeUp(deadline);
            lock.unlock();
            WaitUntil(
                [&] {
                    std::lock_guard guard(state->mutex);
                    return state->done || timeUp.passed();
                },
                waitHandler);
            lock.lock();
        } else if (deadline == Clock::time_point::max()) {
            state->finished.wait(lock, [&] { return state->done; });
        } else {
            state->finished.wait_until(lock, deadline, [&] { return state->done; });
        }
        if (!state->done)
            raise("Login timeout expired", "HYT00");
    } catch (...) {
        if (!lock.owns_lock())
            lock.lock();
        if (state->done) {
            if (SQL_SUCCEEDED(state->rc))
                SQLDisconnect(dbc.get());
        } else {
            state->abandoned = true;
            state->env = env.release();
            state->dbc = dbc.release();
            lock.unlock();
            allocate();  // this connection can be opened again
        }
        throw;
    }
    return state->rc;
}
