/*
 * Turns a percentage into the bar's whole-number value and spaces out the moves while a screen
 * reader listens.
 */
#include "shell/paced_progress.h"

#include "base/progress_value.h"

#include <QAccessible>
#include <QProgressBar>

namespace {
constexpr qint64 toldEveryMs = 250;
}

void PacedProgress::set(double percent)
{
    const int value = ProgressValue(percent);
    if (value == wanted_)
        return;
    wanted_ = value;
    const bool atEnd = value <= bar_->minimum() || value >= bar_->maximum();
    // A middle value within 250 ms of the last move is dropped, but wanted_ already holds it, so
    // asking for it again is skipped as well.
    if (!atEnd && QAccessible::isActive() && sinceMove_.isValid() && sinceMove_.elapsed() < toldEveryMs)
        return;
    sinceMove_.start();
    bar_->setValue(value);
}
