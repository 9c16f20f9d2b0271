/*
 * Lets the window thread sleep in Qt's event loop until a condition holds, with timers and posted
 * wakeups ending each sleep, and counts calls left running on their own threads.
 */
#include "base/waiting.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> leftRunning{0};
std::atomic<bool> everLeft{false};
}

void WaitUntil(const std::function<bool()>& done, const std::function<void()>& wait)
{
    while (!done()) {
        wait();
        // Checked again before sleeping: had the call ended during wait, its wakeup may be spent
        // already and the sleep could last until some unrelated event.
        if (done())
            return;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

WakeAt::WakeAt(Clock::time_point when) : when_(when)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    arm();
}

void WakeAt::arm()
{
    // Rounded up and at least 1 ms, so the timer never fires before the time; max() means never.
    if (when_ != Clock::time_point::max())
        timer_.start(std::max(std::chrono::milliseconds(1),
                              std::chrono::ceil<std::chrono::milliseconds>(when_ - Clock::now())));
}

bool WakeAt::passed()
{
    if (Clock::now() >= when_)
        return true;
    if (!timer_.isActive())
        arm();
    return false;
}

void WakeWindowThread()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
}

void NoteCallLeft()
{
    everLeft = true;
    ++leftRunning;
}

void NoteLeftCallEnded()
{
    --leftRunning;
}

bool CallsWereLeft()
{
    return everLeft.load();
}

int CallsLeftRunning()
{
    return leftRunning.load();
}
