#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Makes any UTF-8 text an XML 1.0 name (fifth edition): each character that
// may not stand in a name, the colon included (no namespace is declared), and
// each byte that is not UTF-8 becomes "_"; a name that would begin with a
// character that may not start one gets "_" in front; the empty text becomes
// "_". A text that already is such a name comes back unchanged.
QByteArray XmlName(QByteArrayView utf8);
