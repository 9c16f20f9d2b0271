#pragma once

#include "convert/convert_to_xml.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdio>
#include <functional>

// A table of N rows shaped like the test database's "big" table (8
// columns), as the table page writes it; `noteTail` widens every note.
inline QString makeTable(int rows, const QString& noteTail = {})
{
    QString text = QStringLiteral("id,code,name,qty,price,day,note,flag");
    text.reserve(qsizetype(rows) * (70 + noteTail.size()));
    const QDate first(2000, 1, 1);
    for (int n = 1; n <= rows; ++n) {
        text += QStringLiteral("\r\n%1,C%2,name %1,%3,%4,%5,%6,%7")
                    .arg(n)
                    .arg(n, 6, 10, QLatin1Char('0'))
                    .arg(n % 97)
                    .arg(QString::number((n % 1000) / 4.0, 'f', 2))
                    .arg(first.addDays(n % 3650).toString(Qt::ISODate))
                    .arg(n % 10 == 0 ? QString() : QStringLiteral("note-%1").arg(n * 7 % 1000) + noteTail)
                    .arg(n % 2);
    }
    return text;
}

// The options page's defaults.
inline XmlOptionReaders defaultOptions()
{
    XmlOptionReaders options;
    options.separator = [] { return QStringLiteral(","); };
    options.xmlTag = [] { return QStringLiteral("XML"); };
    options.rowTag = [] { return QStringLiteral("row"); };
    options.headerRow = [] { return true; };
    options.useRowTags = [] { return true; };
    return options;
}

// Converts the table into `sink` under the default options, as "Apply
// Changes" does; `yield` is called as the conversion goes.
inline void convertTable(const QByteArray& table, XmlSink& sink, std::function<void()> yield)
{
    ConversionHooks hooks;
    hooks.progress = [](double) {};
    hooks.yield = std::move(yield);
    hooks.busyPointer = [](bool) {};
    StepTrap trap(QStringLiteral("bench "), [](const QString& description, const QString&, int step) {
        std::fprintf(stderr, "failure at %d: %s\n", step, qPrintable(description));
    });
    ConvertToXml(table, defaultOptions(), sink, hooks, trap, ConversionSteps::applyChanges);
}
