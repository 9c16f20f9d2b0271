#include "db/connection_internal.h"

#include "base/utf8.h"

// The current row's values: read one by one, decoded and encoded.

namespace {
// The first piece of a value read with SQLGetData.
constexpr SQLLEN pieceBytes = 64 * 1024;

// The bytes of the terminator the driver puts after a value.
SQLLEN terminatorBytes(SQLSMALLINT target)
{
    return target == SQL_C_BINARY ? 0 : target == SQL_C_CHAR ? 1 : SQLLEN(sizeof(SQLWCHAR));
}
}

// Reads one value of the current row with SQLGetData: a first piece, then,
// when it did not fit, the rest in one piece as large as the driver says.
void RecordSet::Cursor::readData(SQLUSMALLINT number, Column& c)
{
    const SQLLEN terminator = terminatorBytes(c.target);
    std::vector<char>& data = c.data;
    SQLLEN have = 0;
    SQLLEN room = pieceBytes;
    for (;;) {
        data.resize(size_t(have + room));
        SQLLEN length = 0;
        const SQLRETURN rc = SQLGetData(stmt.get(), number, c.target, data.data() + have, room, &length);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, stmt);
        if (length == SQL_NULL_DATA) {
            c.setNull();
            return;
        }
        const SQLLEN fits = room - terminator;
        if (length != SQL_NO_TOTAL && length <= fits) {
            have += length;
            break;
        }
        have += fits;
        // What is left, or another piece as large when the driver cannot tell.
        room = (length == SQL_NO_TOTAL ? fits : length - fits) + terminator;
    }
    setValue(c, data.data(), have);
}

void RecordSet::Cursor::Column::setNull()
{
    null = true;
    heldAsUtf8 = bothForms = false;
    utf8 = QByteArrayView();
    text = QStringView();
}

void RecordSet::Cursor::setValue(Column& c, const char* bytes, SQLLEN length)
{
    c.null = false;
    c.bothForms = false;
    c.heldAsUtf8 = c.target == SQL_C_CHAR && !c.bit;
    if (c.heldAsUtf8) {
        c.utf8 = QByteArrayView(bytes, length);
        return;
    }
    if (c.target == SQL_C_WCHAR) {
        c.text = wideView(reinterpret_cast<const SQLWCHAR*>(bytes), length / SQLLEN(sizeof(SQLWCHAR)));
        return;
    }
    if (c.bit) {
        c.text = length > 0 && bytes[0] ? u"1" : u"0";
        return;
    }
    QString& owned = c.owned;
    if (length == 0) {
        owned.resize(0);
    } else {
        static const char16_t digits[] = u"0123456789ABCDEF";
        owned.resize(2 + 2 * length);
        QChar* out = owned.data();
        *out++ = u'0';
        *out++ = u'x';
        for (SQLLEN i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            *out++ = digits[byte >> 4];
            *out++ = digits[byte & 0x0F];
        }
    }
    c.text = owned;
}

QStringView RecordSet::Cursor::textOf(int index)
{
    current(index);
    Column& c = columns[size_t(index)];
    if (c.heldAsUtf8 && !c.bothForms) {
        c.owned.resize(c.utf8.size());  // never more UTF-16 units than UTF-8 bytes
        const QChar* end = utf8Decoder.appendToBuffer(c.owned.data(), c.utf8);
        c.owned.resize(end - c.owned.constData());
        c.text = c.owned;
        c.bothForms = true;
    }
    return c.text;
}

QByteArrayView RecordSet::Cursor::utf8Of(int index)
{
    current(index);
    Column& c = columns[size_t(index)];
    if (!c.null && !c.heldAsUtf8 && !c.bothForms) {
        c.ownedUtf8 = Utf8::fromUtf16(c.text);  // a lone surrogate becomes U+FFFD
        c.utf8 = c.ownedUtf8;
        c.bothForms = true;
    }
    return c.utf8;
}
