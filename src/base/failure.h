#pragma once

#include <QString>
#include <stdexcept>

// The one failure type of the program. Whatever a numbered step of a button
// handler calls may throw it (or a subclass); its text is the description that
// the error report shows on its first line.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& description)
        : std::runtime_error(description.toStdString()) {}

    QString description() const { return QString::fromUtf8(what()); }
};

// Thrown out of a yield once the program has been ended (a page closed in the
// middle of a long handler). It is deliberately not a std::exception, so no
// handler trap catches it: it unwinds the handler to its click entry point.
struct ProgramEnded {};
