#include "db/connection_internal.h"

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
    if (state->abandoned) {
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
    ++loginsRunning;
    std::thread(runLogin, state, dbc.get(), connectionString).detach();

    std::unique_lock lock(state->mutex);
    try {
        while (!state->done) {
            if (Clock::now() >= deadline)
                raise("Login timeout expired", "HYT00");
            // With a wait handler the windows are served every few milliseconds.
            if (waitHandler)
                state->finished.wait_until(
                    lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(5)));
            else if (deadline == Clock::time_point::max())
                state->finished.wait(lock);
            else
                state->finished.wait_until(lock, deadline);
            if (!state->done && waitHandler) {
                lock.unlock();
                waitHandler();
                lock.lock();
            }
        }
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
