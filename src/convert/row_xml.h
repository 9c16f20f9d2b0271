#pragma once

#include "convert/raw_field.h"

#include <QByteArray>

// The element texts of one field name, made once per conversion.
struct FieldTags {
    QByteArray open;   // "<" + name + ">"
    QByteArray close;  // "</" + name + ">" + CR LF
};

// The parts of a row's XML, over a sink that writes them (PendingXml) or
// measures them (XmlMeasure): what is measured is what is written.
namespace RowXml {

template <class Sink>
void putStart(Sink& out, const QByteArray& rowTag)
{
    out.put(" <");
    out.put(rowTag);
    out.put(">\r\n");
}

template <class Sink>
void putEnd(Sink& out, const QByteArray& rowTag)
{
    out.put(" </");
    out.put(rowTag);
    out.put(">\r\n");
}

// One field element: indentation, start tag, the value (none when `value`
// is null) and end tag.
template <class Sink>
void putField(Sink& out, const QByteArray& indent, const FieldTags& tags, const RawField* value)
{
    out.put(indent);
    out.put(tags.open);
    if (value)
        out.putValue(*value);
    out.put(tags.close);
}

}  // namespace RowXml
