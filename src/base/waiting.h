#pragma once

// What the window thread's waits for worker threads share.
//
// A wait on the window thread lets the windows run and blocks until an event
// comes; a worker that finishes wakes it with WakeWindowThread(), so nothing
// polls (WaitUntil). When the program ends during such a wait, the worker may
// be left to itself: it may be stuck in a call nobody can stop (a driver
// waiting for a server). Left calls are counted until they end; the program
// then makes no further driver calls and ends its process once its own
// clean-up is done (LeaveProcess).
//
// During any yield (such a wait, or a long handler letting pending events
// run) every window's events run: typing in any box, the option boxes a
// conversion reads, edits, timers and painting of the preview, "Test
// Connection" with its message box, and the closing of a page, which ends
// the program (ProgramEnded from the next yield); only clicks that would
// start another long handler wait for this one's end. So what a caller uses
// after a yield it owns: its own copy of the text it converts, measured
// lines that nothing can change, its own buffers; never a reference into a
// page's controls.

#include <QTimer>

#include <chrono>
#include <functional>

// Calls `wait` (the caller's turn: it lets pending events run and throws to
// give up) and then blocks until an event comes, processing it, over and over
// until `done` holds. Whatever makes `done` hold must call WakeWindowThread()
// afterwards. For the thread of the application's event loop.
void WaitUntil(const std::function<bool()>& done, const std::function<void()>& wait);

// An event on this thread at a point in time, the deadline of a WaitUntil:
// passed() tells whether the time has come, and sets the timer again for the
// rest when it fired a moment early.
class WakeAt {
public:
    using Clock = std::chrono::steady_clock;
    explicit WakeAt(Clock::time_point when);
    bool passed();

private:
    void arm();

    QTimer timer_;
    Clock::time_point when_;
};

// Posts an empty event to the application, so that a wait for events on the
// window thread returns. Does nothing without an application.
void WakeWindowThread();

// A worker's call that the window thread stopped waiting for when the
// program ended; NoteLeftCallEnded() when it returns after all.
void NoteCallLeft();
void NoteLeftCallEnded();
// Whether any call was ever left: from then on resources that a left call
// may still use are not freed but left to the end of the process.
bool CallsWereLeft();
int CallsLeftRunning();
