#include "db/table_text.h"

QString SelectStatement(const QString& table)
{
    QString quoted = table;
    quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QStringLiteral("SELECT * FROM `") + quoted + QStringLiteral("`;");
}

namespace {
bool needsQuotes(QStringView field)
{
    for (QChar c : field) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'"' || u == u'\r' || u == u'\n')
            return true;
    }
    return false;
}
}

void AppendField(QString& text, QStringView field)
{
    if (!needsQuotes(field)) {
        text.append(field);
        return;
    }
    text.append(QLatin1Char('"'));
    for (QChar c : field) {
        if (c == QLatin1Char('"'))
            text.append(QLatin1Char('"'));
        text.append(c);
    }
    text.append(QLatin1Char('"'));
}
