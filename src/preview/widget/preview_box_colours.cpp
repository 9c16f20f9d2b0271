/*
 * Derives the XML highlight colours from a palette. Each starting colour is blended toward the
 * palette's text colour in tenths until its WCAG contrast with the base reaches 4.5, and format()
 * turns the three results into character formats by part.
 */
#include "preview/widget/preview_box_colours.h"

#include <QPalette>

#include <cmath>

namespace {
// The text of the preview is small: ask for the ratio of normal body text.
constexpr qreal wantedContrast = 4.5;

// Relative luminance: each sRGB channel is linearised, then weighted toward green, so pure green
// counts far more than pure blue.
qreal luminance(const QColor& colour)
{
    const auto linear = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// Blends each channel linearly: a red of 0.2 mixed halfway toward 0.8 gives 0.5.
QColor mix(const QColor& a, const QColor& b, qreal towardB)
{
    const auto blend = [towardB](qreal x, qreal y) { return x + (y - x) * towardB; };
    return QColor::fromRgbF(float(blend(a.redF(), b.redF())), float(blend(a.greenF(), b.greenF())),
                            float(blend(a.blueF(), b.blueF())));
}

// The colour moved toward the text colour until it reads well on the base.
QColor readable(const QColor& colour, const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // Tries blends of 0, 0.1, 0.2 and so on toward the text colour, keeping the first that passes;
    // if none passes, the text colour itself is used.
    for (qreal step = 0; step <= 1.0; step += 0.1) {
        const QColor moved = mix(colour, text, step);
        if (contrastRatio(moved, base) >= wantedContrast)
            return moved;
    }
    return text;
}
}

qreal contrastRatio(const QColor& a, const QColor& b)
{
    const qreal x = luminance(a), y = luminance(b);
    // White against black gives (1 + 0.05) / (0 + 0.05) = 21; a colour against itself gives 1.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

XmlColours XmlColours::from(const QPalette& palette)
{
    const QColor link = palette.color(QPalette::Link);
    const QColor text = palette.color(QPalette::Text);
    return {readable(mix(link, text, 0.5), palette), readable(link, palette),
            readable(mix(palette.color(QPalette::Highlight), text, 0.2), palette)};
}

QTextCharFormat XmlColours::format(XmlPart part) const
{
    QTextCharFormat format;
    // Any part other than Bracket or Name gets the entity colour.
    format.setForeground(part == XmlPart::Bracket ? bracket : part == XmlPart::Name ? name : entity);
    return format;
}
