#pragma once

#include "base/text_size.h"
#include "convert/raw_field.h"
#include "convert/xml_escape.h"

#include <QByteArray>
#include <QByteArrayView>

// What PendingXml would hold after the same calls, measured instead of
// written: a row's XML is made by one code over either (RowXml, XmlRows).
class XmlMeasure {
public:
    void put(QByteArrayView text) { size_ += TextSize::of(text); }
    void putValue(const RawField& field) { size_ += MeasureEscaped(field); }

    const TextSize& size() const { return size_; }
    void clear() { size_ = {}; }

private:
    TextSize size_;
};
