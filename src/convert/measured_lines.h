#pragma once

#include "base/text_size.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <vector>

// The data lines of a table text, measured while the reading wrote them, so
// that a conversion under the reading's separator takes each line's end,
// field count and escaped size from here instead of reading the line again.
// The lines measured are consecutive, from the one after the header line.
// Made by MeasuredLinesBuilder and never changed after: copies share them,
// on any thread.
class MeasuredLines {
public:
    static constexpr char separator = ',';  // the one the reading writes

    struct Line {
        qsizetype next;    // where the line after it starts
        qint32 fields;     // values on the line
        TextSize values;   // the values escaped, together
    };

    MeasuredLines() = default;  // no lines

    // Whether these are the lines of `text` read at `separator`.
    bool describe(const QByteArray& text, QByteArrayView separator) const;
    // Where the first measured line starts; it is the text's second line.
    qsizetype start() const { return data_->start; }
    qint64 count() const { return qint64(data_->lines.size()); }
    Line line(qint64 index) const;
    // The measured line that starts at `position`, or -1.
    qint64 lineAt(qsizetype position) const;

private:
    friend class MeasuredLinesBuilder;
    struct Entry {
        qsizetype next;
        qint32 fields;
        quint32 bytes, lineFeeds, surplus;
    };
    struct Data {
        QByteArray text;
        std::vector<Entry> lines;
        qsizetype start = 0;
    };
    explicit MeasuredLines(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    std::shared_ptr<const Data> data_ = std::make_shared<const Data>();
};
