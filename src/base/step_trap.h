#pragma once

#include "base/failure.h"
#include "base/failure_description.h"

#include <QString>
#include <exception>
#include <functional>

// The error trap of a button handler. The handler is written as numbered steps
// (100, 102, ...); a step that fails is reported with the handler's location
// text and its number, and the handler goes on with the next step in text
// order. Which "next step" that is for tests and loop heads is decided by the
// helper used:
//   step     - a plain statement; false when it failed
//   test     - the condition of guarded steps; a failing test runs them
//   leaveIf  - a test whose only action is to leave; a failing one does not leave
//   count    - a loop bound; a failing one counts as zero passes
class StepTrap {
public:
    using Reporter = std::function<void(const QString& description,
                                        const QString& location, int step)>;

    StepTrap(QString location, Reporter reporter)
        : location_(std::move(location)), reporter_(std::move(reporter)) {}

    const QString& location() const { return location_; }
    int currentStep() const { return current_; }

    template <class Body>
    bool step(int number, Body&& body)
    {
        current_ = number;
        try {
            body();
            return true;
        } catch (const std::exception& e) {
            report(e);
            return false;
        }
    }

    template <class Condition>
    bool test(int number, Condition&& condition)
    {
        bool result = true;
        step(number, [&] { result = condition(); });
        return result;
    }

    template <class Condition>
    bool leaveIf(int number, Condition&& condition)
    {
        bool result = false;
        step(number, [&] { result = condition(); });
        return result;
    }

    template <class Bound>
    auto count(int number, Bound&& bound) -> decltype(bound())
    {
        decltype(bound()) result{};
        step(number, [&] { result = bound(); });
        return result;
    }

private:
    void report(const std::exception& e) const
    {
        reporter_(FailureDescription(e), location_, current_);
    }

    QString location_;
    Reporter reporter_;
    int current_ = 0;
};
