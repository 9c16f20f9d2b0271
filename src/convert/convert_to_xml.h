#pragma once

#include "base/step_trap.h"
#include "convert/measured_lines.h"
#include "convert/pending_xml.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

class XmlRows;

// IndentSpaces: that many blanks; the empty text for a count below 1.
QString IndentSpaces(qint16 count);

// Where the XML goes, in UTF-8, one data line at a time (the root start tag
// arrives with the first row, the root end tag last, without a line break
// after it).
class XmlSink {
public:
    virtual ~XmlSink() = default;
    virtual void clear() = 0;                       // empties the output
    virtual void append(QByteArrayView utf8) = 0;   // adds to its end

    // Where a row that `rows` can make again came from: the data line that
    // starts at `line` in the table text, `next` where the line after it
    // starts, the use-row-tags flag it was written under, and what its XML
    // measures.
    struct RowOrigin {
        const std::shared_ptr<const XmlRows>& rows;
        qsizetype line;
        qsizetype next;
        bool useRowTags;
        TextSize size;
    };
    // Adds `before`, then the XML that origin.rows makes of that line. A sink
    // may keep where the row came from instead of its text; this one makes
    // the text and appends both at once, as one append().
    virtual void appendRow(QByteArrayView before, const RowOrigin& origin);

private:
    PendingXml rowText_;
};

// The options, read at the moments the conversion names: the separating
// character and the two tags once at the start, the header-row flag when the
// lines are split, the use-row-tags flag at every row tag and every field.
struct XmlOptionReaders {
    std::function<QString()> separator;
    std::function<QString()> xmlTag;
    std::function<QString()> rowTag;
    std::function<bool()> headerRow;
    std::function<bool()> useRowTags;
};

// What the conversion asks of its caller's page.
struct ConversionHooks {
    std::function<void(double percent)> progress;  // (i + 1) / n * 100 per data line, 0 at the end
    std::function<void()> yield;                   // the caller throttles it
    std::function<void(bool busy)> busyPointer;    // true at the start, false at the end
};

// Where the caller's numbering of the conversion's steps begins: both
// handlers that convert number the same steps alike, from their own first one.
struct ConversionSteps {
    int first;

    static const ConversionSteps tablePageNext;  // Form2 "Next >": from 162
    static const ConversionSteps applyChanges;   // Form3 "Apply Changes": from 100
};

// Converts delimited UTF-8 text (lines split at CR LF, fields at the
// separating character, quoted fields read whole) into XML under the options.
// Field names and tags are written as XML names (XmlName), so the result is
// well-formed whatever the header line or the option boxes hold. Failures
// are reported through the trap under the caller's step numbers, and the
// conversion goes on after each. `measured`, when they are the text's lines
// as its reading measured them, spares reading those lines again. The
// conversion keeps copies of both, however long its yields last.
void ConvertToXml(const QByteArray& storedText, const XmlOptionReaders& options, XmlSink& sink,
                  const ConversionHooks& hooks, StepTrap& trap, const ConversionSteps& steps,
                  const MeasuredLines& measured = {});
