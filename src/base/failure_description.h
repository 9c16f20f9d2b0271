#pragma once

#include <QString>
#include <exception>

// What an error report says of a failure: its own message, or the runtime's
// words for running out of memory.
QString FailureDescription(const std::exception& failure);
