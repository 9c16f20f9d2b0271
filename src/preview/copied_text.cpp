/*
 * Offers the snapshot as plain text under two MIME names, and reads it anew through copied() at
 * each request, so nothing is converted until something asks.
 */
#include "preview/copied_text.h"

namespace {
const QString plainText = QStringLiteral("text/plain");
const QString utf8Text = QStringLiteral("text/plain;charset=utf-8");
}

QStringList CopiedText::formats() const
{
    return {plainText, utf8Text};
}

bool CopiedText::hasFormat(const QString& mimeType) const
{
    return mimeType == plainText || mimeType == utf8Text;
}

QVariant CopiedText::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (!hasFormat(mimeType))
        return {};
    // Both names get the same UTF-8 bytes; only a request for a type other than QByteArray decodes
    // them to a QString.
    const QByteArray utf8 = copied().toUtf8();
    if (type.id() == QMetaType::QByteArray)
        return utf8;
    return QString::fromUtf8(utf8);
}
