#pragma once

#include "convert/xml_escape.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <vector>

// The data lines of a table text, measured while the reading wrote them, so
// that a conversion under the reading's separator takes each line's end,
// field count and escaped size from here instead of reading the line again.
// The lines measured are consecutive, from the one after the header line;
// the first line not written as measured ends them. Copies share the lines.
class MeasuredLines {
public:
    static constexpr char separator = ',';  // the one the reading writes

    struct Line {
        qsizetype next;    // where the line after it starts
        qint32 fields;     // values on the line
        TextSize values;   // the values escaped, together
    };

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
    void finish(const QByteArray& text) { data_->text = text; }

    // Whether these are the lines of `text` read at `separator`.
    bool describe(const QByteArray& text, QByteArrayView separator) const;
    // Where the first measured line starts; it is the text's second line.
    qsizetype start() const { return data_->start; }
    qint64 count() const { return qint64(data_->lines.size()); }
    Line line(qint64 index) const;
    // The measured line that starts at `position`, or -1.
    qint64 lineAt(qsizetype position) const;

private:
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
    std::shared_ptr<Data> data_ = std::make_shared<Data>();
    bool stopped_ = true;
};
