#pragma once

#include "convert/convert_to_xml.h"
#include "preview/text_blocks.h"

#include <QByteArray>

#include <utility>

class PreviewDocument;

// A conversion's output as a document: rows that XmlRows can make again are
// gathered into runs of consecutive data lines, each kept as one generated
// block of about `runBytes` or less; other text is gathered as it is and
// stored. What is gathered reaches the document in order, when a run is
// full and whenever push() is called.
class DocumentSink : public XmlSink {
public:
    static constexpr quint32 runBytes = 64 * 1024;

    explicit DocumentSink(PreviewDocument& document) : document_(document) {}

    void clear() override;
    void append(QByteArrayView utf8) override;
    void appendRow(QByteArrayView before, const RowOrigin& origin) override;

    // Puts what is gathered into the document.
    void push();
    // Text gathered and not in the document yet.
    qsizetype gathered() const { return text_.size() + run_.length; }
    // Whether the document grew since the last call.
    bool takeGrown() { return std::exchange(grown_, false); }

private:
    struct Run {
        GeneratedRun rows;
        quint32 length = 0;
        quint32 lineFeeds = 0;
        quint32 surplus = 0;
    };
    void pushText();
    void pushRun();

    PreviewDocument& document_;
    QByteArray text_;
    Run run_;
    bool grown_ = false;
};
