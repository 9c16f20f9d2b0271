#pragma once

#include "convert/measured_lines.h"
#include "convert/pending_xml.h"
#include "convert/row_xml.h"

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// The XML of a conversion's data lines, made again from the table text
// whenever it is asked for, byte for byte as the conversion wrote it: what
// the conversion fixed (the text, the separating character, the field names
// and the row tag) is kept here, the use-row-tags flag is given per run.
// Making rows only reads, so any thread may do it.
class XmlRows {
public:
    // `measured`, when they describe the text, are its lines as its reading
    // measured them: where they end need not be looked for again.
    XmlRows(QByteArray text, QByteArray separator, bool quotes, std::vector<FieldTags> names,
            const QByteArray& rowTag, MeasuredLines measured = {});

    // Appends the XML of `count` data lines, the first of which starts at
    // `line` in the text, to `out`: `bytes` of it, as the conversion measured
    // them. Rows that make other than that are made again from the text alone
    // (the first time told on standard error), and never come out shorter.
    void write(qsizetype line, qint64 count, bool useRowTags, qint64 bytes, PendingXml& out) const;

    // A row's text apart from its values, so that a row measures this plus
    // what its values measure escaped.
    const TextSize& frameSize(bool useRowTags) const { return frame_[useRowTags]; }

private:
    // From the measured line `measured` on when it is not -1.
    void writeLines(qsizetype line, qint64 count, bool useRowTags, qint64 measured, PendingXml& out) const;
    template <class Sink>
    void putRow(Sink& out, bool useRowTags, const std::vector<RawField>& values) const;

    QByteArray text_;
    MeasuredLines measured_;
    QByteArray separator_;
    bool quotes_;
    std::vector<FieldTags> names_;
    // Per value of the use-row-tags flag, what comes between the values of
    // a row, joined so that a row costs few copies: what goes in front of the
    // first value, then what follows each value up to the next one.
    std::vector<QByteArray> between_[2];
    TextSize frame_[2];
};
