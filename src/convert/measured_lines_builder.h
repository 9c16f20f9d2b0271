#pragma once

#include "convert/measured_lines.h"

// MeasuredLines as the reading writes the table text: the one thing that
// changes them, until finish() hands them over for good. The first line not
// written as measured ends them.
class MeasuredLinesBuilder {
public:
    // `text` holds the header line and its CR LF: the lines after it are measured.
    void begin(const QByteArray& text);
    // `text` now ends with a line of `fields` values and its CR LF, written
    // from values that measure `values` escaped.
    void add(const QByteArray& text, qint32 fields, const TextSize& values);
    // The last line was not written as one line of measured values.
    void stop() { stopped_ = true; }
    // `text` lost bytes at its end: a line they belonged to is measured no more.
    void cut(const QByteArray& text);
    // The reading is done and `text` is what it wrote.
    MeasuredLines finish(const QByteArray& text);

private:
    MeasuredLines::Data data_;
    bool stopped_ = true;
};
