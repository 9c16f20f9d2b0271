// Any five login values, ";", "{" and "}" included, come back whole when the
// connection string is read by the usual ODBC rules.
#include "db/connection_string.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QStringList>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {
// KEY=value pairs, each ended by ";"; a value beginning with "{" runs to the
// "}" that is not doubled, "}}" standing for one "}".
std::vector<std::pair<QString, QString>> parse(const QString& s)
{
    std::vector<std::pair<QString, QString>> pairs;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype eq = s.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            std::abort();
        QString key = s.mid(i, eq - i), value;
        i = eq + 1;
        if (i < s.size() && s[i] == QLatin1Char('{')) {
            for (++i;; ++i) {
                if (i >= s.size())
                    std::abort();  // never closed
                if (s[i] == QLatin1Char('}')) {
                    if (i + 1 < s.size() && s[i + 1] == QLatin1Char('}'))
                        ++i;
                    else
                        break;
                }
                value += s[i];
            }
            ++i;
            if (i < s.size() && s[i] != QLatin1Char(';'))
                std::abort();  // text after the closing brace
        } else {
            const qsizetype end = s.indexOf(QLatin1Char(';'), i);
            value = s.mid(i, (end < 0 ? s.size() : end) - i);
            i = end < 0 ? s.size() : end;
        }
        ++i;
        pairs.emplace_back(key, value);
    }
    return pairs;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    QStringList values;
    for (int k = 0; k < 5; ++k)
        values << QString::fromStdString(input.ConsumeRandomLengthString(64));
    const ConnectionSettings settings{values[0], values[1], values[2], values[3], values[4]};
    const QString text = ConnectionString(settings);
    if (!text.endsWith(QLatin1Char(';')))
        std::abort();
    const auto pairs = parse(text);
    const QStringList keys = {"DRIVER", "SERVER", "USER", "PASSWORD", "DATABASE", "PORT"};
    values.prepend(QStringLiteral("MySQL ODBC 5.1 Driver"));
    if (pairs.size() != 6)
        std::abort();
    for (int k = 0; k < 6; ++k)
        if (pairs[size_t(k)].first != keys[k] || pairs[size_t(k)].second != values[k])
            std::abort();
    return 0;
}
