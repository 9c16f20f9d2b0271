// Any bytes become an XML name that a parser accepts as one; names stay as
// they are, and a name made once is not changed again.
#include "convert/xml_name.h"

#include <QString>

#include <libxml/parser.h>

#include <cstdlib>

namespace {
// Whether `name` stands as the name of an element that libxml2, which
// follows the fifth edition of XML 1.0, reads back.
bool parsesAsName(const QByteArray& name)
{
    const QByteArray xml = "<" + name + "/>";
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool ok = doc && name == reinterpret_cast<const char*>(xmlDocGetRootElement(doc)->name);
    xmlFreeDoc(doc);
    return ok;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray name = XmlName(input);
    if (!parsesAsName(name) || XmlName(name) != name)
        std::abort();
    // A colon is left out of names on purpose: no namespace is declared.
    if (parsesAsName(input) && !input.contains(':') && QString::fromUtf8(input).toUtf8() == input
        && name != input)
        std::abort();
    return 0;
}
