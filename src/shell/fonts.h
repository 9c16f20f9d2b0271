#pragma once

#include <QFont>

// The pages' typeface: Arial bold (Liberation Sans where Arial is not installed).
inline QFont arialBold(double points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}
